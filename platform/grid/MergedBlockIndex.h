#pragma once

#include <QList>
#include <QRect>
#include <map>
#include <vector>

namespace platform {

// The merged blocks of a sheet: rectangles of cells that never overlap,
// found by any cell they hold. Memory and work follow the number of blocks,
// never the cells they cover.
//
// The blocks are filed in a tree over the rows: each under the few nodes
// whose rows together make up its rows, and within a node by its first
// column (the blocks of one node all hold its rows, so their columns never
// overlap). A cell is looked up along the path from the root to its row;
// the blocks a new one overlaps are searched only in the subtrees whose
// blocks reach its rows and columns. The nodes live in one pool and are
// reused, so filing a block allocates at most its own entries.
class MergedBlockIndex {
public:
    MergedBlockIndex();
    ~MergedBlockIndex();
    MergedBlockIndex(const MergedBlockIndex&) = delete;
    MergedBlockIndex& operator=(const MergedBlockIndex&) = delete;

    // Adds a block (rows and columns from 0), removing first every block
    // that it overlaps. An empty block, or one beyond the largest row or
    // column, is not added.
    void add(const QRect& block);
    // Removes the block holding the cell; false when none does.
    bool remove(int col, int row);
    // The block holding the cell, or an empty rectangle.
    QRect find(int col, int row) const;
    // Every block, in no particular order.
    QList<QRect> blocks() const;
    bool isEmpty() const { return count_ == 0; }
    void clear();
    // Nodes of the tree, for the checks that memory follows the blocks.
    int nodeCount() const;

private:
    struct Node;
    int newNode();
    void file(int node, qint64 low, qint64 high, int id, bool adding);
    void overlapping(int node, qint64 low, qint64 high, const QRect& block, std::vector<int>& found) const;
    void unfile(int id);

    std::vector<Node> pool_; // by node number; released ones are listed in freeNodes_
    std::vector<int> freeNodes_;
    int root_ = 0;
    qint64 lastRow_ = 0;        // the last row the tree spans
    std::vector<QRect> blocks_; // by id; an empty one is a free id
    std::vector<int> free_;
    int count_ = 0;
};

} // namespace platform
