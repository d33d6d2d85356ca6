#include "grid/MergedBlockIndex.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// The rows the tree spans at first; it grows (a new root above the old one)
// for blocks further down.
constexpr qint64 kFirstLastRow = 0xFFFF;

} // namespace

struct MergedBlockIndex::Node {
    std::unique_ptr<Node> child[2];
    std::map<int, int> filed; // first column -> id of a block that holds every row of the node
    int count = 0;            // blocks filed here and below
    int minCol = INT_MAX;     // the columns those blocks reach
    int maxCol = -1;
};

MergedBlockIndex::MergedBlockIndex() { clear(); }

MergedBlockIndex::~MergedBlockIndex() = default;

void MergedBlockIndex::clear()
{
    root_ = std::make_unique<Node>();
    lastRow_ = kFirstLastRow;
    nodes_ = 1;
    blocks_.clear();
    free_.clear();
    count_ = 0;
}

void MergedBlockIndex::file(Node& node, qint64 low, qint64 high, int id, bool adding)
{
    const QRect& block = blocks_[std::size_t(id)];
    if (block.top() <= low && high <= block.bottom()) {
        if (adding)
            node.filed.emplace(block.left(), id);
        else
            node.filed.erase(block.left());
    } else {
        const qint64 middle = low + (high - low) / 2;
        for (int side = 0; side < 2; ++side) {
            const qint64 from = side == 0 ? low : middle + 1;
            const qint64 to = side == 0 ? middle : high;
            if (to < block.top() || from > block.bottom())
                continue;
            std::unique_ptr<Node>& child = node.child[side];
            if (!child) {
                if (!adding)
                    continue;
                child = std::make_unique<Node>();
                ++nodes_;
            }
            file(*child, from, to, id, adding);
            if (child->count == 0) {
                child.reset();
                --nodes_;
            }
        }
    }
    node.count = int(node.filed.size());
    node.minCol = node.filed.empty() ? INT_MAX : node.filed.begin()->first;
    node.maxCol = node.filed.empty() ? -1 : blocks_[std::size_t(std::prev(node.filed.end())->second)].right();
    for (const std::unique_ptr<Node>& child : node.child)
        if (child) {
            node.count += child->count;
            node.minCol = std::min(node.minCol, child->minCol);
            node.maxCol = std::max(node.maxCol, child->maxCol);
        }
}

void MergedBlockIndex::overlapping(
    const Node& node, qint64 low, qint64 high, const QRect& block, std::vector<int>& found) const
{
    if (node.count == 0 || node.maxCol < block.left() || node.minCol > block.right() || high < block.top()
        || low > block.bottom())
        return;
    // The blocks filed here hold rows the new one holds: those that reach
    // its columns overlap it.
    auto it = node.filed.upper_bound(block.left());
    if (it != node.filed.begin())
        --it;
    for (; it != node.filed.end() && it->first <= block.right(); ++it)
        if (blocks_[std::size_t(it->second)].right() >= block.left())
            found.push_back(it->second);
    const qint64 middle = low + (high - low) / 2;
    if (node.child[0])
        overlapping(*node.child[0], low, middle, block, found);
    if (node.child[1])
        overlapping(*node.child[1], middle + 1, high, block, found);
}

void MergedBlockIndex::unfile(int id)
{
    file(*root_, 0, lastRow_, id, false);
    blocks_[std::size_t(id)] = QRect();
    free_.push_back(id);
    --count_;
}

void MergedBlockIndex::add(const QRect& block)
{
    if (block.isEmpty() || block.left() < 0 || block.top() < 0)
        return;
    while (block.bottom() > lastRow_) {
        auto root = std::make_unique<Node>();
        root->count = root_->count;
        root->minCol = root_->minCol;
        root->maxCol = root_->maxCol;
        root->child[0] = std::move(root_);
        root_ = std::move(root);
        lastRow_ = 2 * lastRow_ + 1;
        ++nodes_;
    }
    std::vector<int> found;
    overlapping(*root_, 0, lastRow_, block, found);
    // A block filed under several nodes is found once in each.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const int id : found)
        unfile(id);
    int id;
    if (free_.empty()) {
        id = int(blocks_.size());
        blocks_.push_back(block);
    } else {
        id = free_.back();
        free_.pop_back();
        blocks_[std::size_t(id)] = block;
    }
    ++count_;
    file(*root_, 0, lastRow_, id, true);
}

bool MergedBlockIndex::remove(int col, int row)
{
    const QRect block = find(col, row);
    if (block.isEmpty())
        return false;
    std::vector<int> found;
    overlapping(*root_, 0, lastRow_, block, found);
    for (const int id : found)
        if (blocks_[std::size_t(id)] == block) {
            unfile(id);
            return true;
        }
    return false;
}

QRect MergedBlockIndex::find(int col, int row) const
{
    if (col < 0 || row < 0 || row > lastRow_)
        return {};
    const Node* node = root_.get();
    qint64 low = 0;
    qint64 high = lastRow_;
    while (node && node->count > 0) {
        if (!node->filed.empty() && col >= node->minCol && col <= node->maxCol) {
            auto it = node->filed.upper_bound(col);
            if (it != node->filed.begin()) {
                const QRect& block = blocks_[std::size_t(std::prev(it)->second)];
                if (col <= block.right())
                    return block;
            }
        }
        const qint64 middle = low + (high - low) / 2;
        const int side = row > middle ? 1 : 0;
        (side == 0 ? high : low) = side == 0 ? middle : middle + 1;
        node = node->child[side].get();
    }
    return {};
}

QList<QRect> MergedBlockIndex::blocks() const
{
    QList<QRect> all;
    all.reserve(count_);
    for (const QRect& block : blocks_)
        if (!block.isEmpty())
            all.append(block);
    return all;
}

} // namespace platform
