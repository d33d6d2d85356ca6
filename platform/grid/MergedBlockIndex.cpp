/*
 * Keeps non-overlapping rectangles of cells in a segment tree over rows, with a map by first
 * column in each node. add grows the tree until it spans the block's last row, unfiles every block
 * the new one overlaps, then files it under the nodes whose row ranges it covers. file adds or
 * removes one id along those nodes and keeps each node's count and column range up to date, and
 * overlapping and find use these to skip subtrees. Ids and nodes freed by removal are reused from
 * free_ and freeNodes_.
 */
#include "grid/MergedBlockIndex.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// The rows the tree spans at first; it grows (a new root above the old one)
// for blocks further down.
constexpr qint64 kFirstLastRow = 0xFFFF;

} // namespace

// A node's row range is passed down by its caller and never stored: the root spans 0..lastRow_,
// and each child spans one half, split at the middle.
struct MergedBlockIndex::Node {
    int child[2] = {-1, -1};  // node numbers; -1 for none
    std::map<int, int> filed; // first column -> id of a block that holds every row of the node
    // Zero exactly when nothing is filed here or below; file releases a child once it reaches
    // zero.
    int count = 0;            // blocks filed here and below
    int minCol = INT_MAX;     // the columns those blocks reach
    int maxCol = -1;
};

MergedBlockIndex::MergedBlockIndex() { clear(); }

MergedBlockIndex::~MergedBlockIndex() = default;

void MergedBlockIndex::clear()
{
    pool_.clear();
    freeNodes_.clear();
    root_ = newNode();
    lastRow_ = kFirstLastRow;
    blocks_.clear();
    free_.clear();
    count_ = 0;
}

int MergedBlockIndex::nodeCount() const { return int(pool_.size() - freeNodes_.size()); }

int MergedBlockIndex::newNode()
{
    if (freeNodes_.empty()) {
        pool_.emplace_back();
        return int(pool_.size()) - 1;
    }
    // A reused node is reset, so no children, entries or figures carry over from its last use.
    const int node = freeNodes_.back();
    freeNodes_.pop_back();
    pool_[std::size_t(node)] = Node();
    return node;
}

// Nodes are referred to by number: the pool may grow (and move them) while a
// child is made.
void MergedBlockIndex::file(int node, qint64 low, qint64 high, int id, bool adding)
{
    const QRect block = blocks_[std::size_t(id)];
    // The block holds every row of this node, so it is filed here and not below: rows 0..65535 on
    // a fresh tree stop at the root, while rows 2..3 go down to the node spanning just 2..3.
    if (block.top() <= low && high <= block.bottom()) {
        std::map<int, int>& filed = pool_[std::size_t(node)].filed;
        if (adding)
            filed.emplace(block.left(), id);
        else
            filed.erase(block.left());
    } else {
        const qint64 middle = low + (high - low) / 2;
        for (int side = 0; side < 2; ++side) {
            const qint64 from = side == 0 ? low : middle + 1;
            const qint64 to = side == 0 ? middle : high;
            // A half that shares no row with the block is skipped.
            if (to < block.top() || from > block.bottom())
                continue;
            int child = pool_[std::size_t(node)].child[side];
            if (child < 0) {
                // Removal never makes nodes, because a missing child holds nothing of the block.
                if (!adding)
                    continue;
                child = newNode();
                pool_[std::size_t(node)].child[side] = child;
            }
            file(child, from, to, id, adding);
            if (pool_[std::size_t(child)].count == 0) {
                // Empty below too: its children went before it.
                freeNodes_.push_back(child);
                pool_[std::size_t(node)].child[side] = -1;
            }
        }
    }
    // The reference is taken only now, because newNode may have grown the pool and moved the nodes
    // during the recursion.
    Node& n = pool_[std::size_t(node)];
    if (adding) { // one block more here or below
        ++n.count;
        n.minCol = std::min(n.minCol, block.left());
        n.maxCol = std::max(n.maxCol, block.right());
        return;
    }
    // On removal the figures are rebuilt from the node's own entries and its children, since the
    // removed block may have set minCol or maxCol.
    n.count = int(n.filed.size());
    n.minCol = n.filed.empty() ? INT_MAX : n.filed.begin()->first;
    // The entries of one node never share a column, so the one with the last first column also
    // reaches furthest right.
    n.maxCol = n.filed.empty() ? -1 : blocks_[std::size_t(std::prev(n.filed.end())->second)].right();
    for (const int child : n.child)
        if (child >= 0) {
            const Node& c = pool_[std::size_t(child)];
            n.count += c.count;
            n.minCol = std::min(n.minCol, c.minCol);
            n.maxCol = std::max(n.maxCol, c.maxCol);
        }
}

void MergedBlockIndex::overlapping(int node, qint64 low, qint64 high, const QRect& block, std::vector<int>& found) const
{
    const Node& n = pool_[std::size_t(node)];
    // A subtree is skipped when it is empty or when its blocks reach neither the new block's
    // columns nor its rows.
    if (n.count == 0 || n.maxCol < block.left() || n.minCol > block.right() || high < block.top()
        || low > block.bottom())
        return;
    // The blocks filed here hold rows the new one holds: those that reach
    // its columns overlap it.
    auto it = n.filed.upper_bound(block.left());
    // upper_bound finds the first entry starting right of block.left(), and one step back adds the
    // entry that may start left of it and reach into it: with entries at 0 (reaching 3) and 5 and
    // block.left() 2, the scan starts at 0, which overlaps.
    if (it != n.filed.begin())
        --it;
    for (; it != n.filed.end() && it->first <= block.right(); ++it)
        if (blocks_[std::size_t(it->second)].right() >= block.left())
            found.push_back(it->second);
    const qint64 middle = low + (high - low) / 2;
    if (n.child[0] >= 0)
        overlapping(n.child[0], low, middle, block, found);
    if (n.child[1] >= 0)
        overlapping(n.child[1], middle + 1, high, block, found);
}

void MergedBlockIndex::unfile(int id)
{
    file(root_, 0, lastRow_, id, false);
    blocks_[std::size_t(id)] = QRect();
    free_.push_back(id);
    --count_;
}

void MergedBlockIndex::add(const QRect& block)
{
    if (block.isEmpty() || block.left() < 0 || block.top() < 0)
        return;
    // Each pass puts a new root above the old one, which becomes its left child with the same
    // range; 65535 grows to 131071, then to 262143, until the block's bottom fits.
    while (block.bottom() > lastRow_) {
        const int root = newNode();
        Node& r = pool_[std::size_t(root)];
        const Node& old = pool_[std::size_t(root_)];
        // The new root takes the old root's figures, since it holds the same blocks.
        r.count = old.count;
        r.minCol = old.minCol;
        r.maxCol = old.maxCol;
        r.child[0] = root_;
        root_ = root;
        lastRow_ = 2 * lastRow_ + 1;
    }
    std::vector<int> found;
    overlapping(root_, 0, lastRow_, block, found);
    // A block filed under several nodes is found once in each.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const int id : found)
        unfile(id);
    int id;
    // Freed ids are reused before blocks_ grows.
    if (free_.empty()) {
        id = int(blocks_.size());
        blocks_.push_back(block);
    } else {
        id = free_.back();
        free_.pop_back();
        blocks_[std::size_t(id)] = block;
    }
    ++count_;
    file(root_, 0, lastRow_, id, true);
}

bool MergedBlockIndex::remove(int col, int row)
{
    // find gives the whole block, so any cell of the block removes it.
    const QRect block = find(col, row);
    if (block.isEmpty())
        return false;
    std::vector<int> found;
    // The block is among the blocks that overlap it, and its id is picked out by comparing
    // rectangles.
    overlapping(root_, 0, lastRow_, block, found);
    for (const int id : found)
        if (blocks_[std::size_t(id)] == block) {
            unfile(id);
            return true;
        }
    return false;
}

QRect MergedBlockIndex::find(int col, int row) const
{
    // No block lies below lastRow_, because add grows the tree to every block's last row.
    if (col < 0 || row < 0 || row > lastRow_)
        return {};
    const Node* node = &pool_[std::size_t(root_)];
    qint64 low = 0;
    qint64 high = lastRow_;
    while (node && node->count > 0) {
        // minCol and maxCol cover the whole subtree, a quick test before the map lookup.
        if (!node->filed.empty() && col >= node->minCol && col <= node->maxCol) {
            // The entry with the greatest first column not above col is the only one that can hold
            // it; this node's blocks hold every row of its range, which includes row, so a column
            // match is a hit.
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
        node = node->child[side] >= 0 ? &pool_[std::size_t(node->child[side])] : nullptr;
    }
    return {};
}

QList<QRect> MergedBlockIndex::blocks() const
{
    QList<QRect> all;
    all.reserve(count_);
    // Freed ids leave empty rectangles, and these are skipped.
    for (const QRect& block : blocks_)
        if (!block.isEmpty())
            all.append(block);
    return all;
}

} // namespace platform
