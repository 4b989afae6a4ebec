// The nodes of the tree sort ("ctsort"): a search tree with three links per node, greater, less
// and equal. Every link is a TreeNode link, whatever the kind of the node it reaches; a node owns
// the subtrees of its links and releases them when it is destroyed.
//
// No node class has a virtual operation, and no node records its kind: a node is its members and
// nothing else. The three kinds differ only in the size of a zeroed payload that nothing reads, so
// that the heap serves blocks of three sizes.
#pragma once

#include <cstdint>

#include "kernels.h"

class TreeNode {
public:
    explicit TreeNode(Element node_value) : value(node_value) {}
    // Not virtual: tears down the subtrees of greater, less and equal, in that order, each node
    // after all of its descendants, and returns their storage to the heap. The node's own storage
    // belongs to whoever made it.
    ~TreeNode();
    // A copy would own the same subtrees twice.
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    Element value;
    TreeNode* greater = nullptr;  // values greater than value
    TreeNode* less = nullptr;     // values less than value
    TreeNode* equal = nullptr;    // values equal to value, in the order of their insertion
};

// Made for every positive value.
class SmallNode : public TreeNode {
public:
    explicit SmallNode(Element node_value) : TreeNode(node_value), payload{} {}
    std::int32_t payload[3];
};

// Made for every negative value.
class MediumNode : public TreeNode {
public:
    explicit MediumNode(Element node_value) : TreeNode(node_value), payload{} {}
    std::int32_t payload[6];
};

// Made for every zero value, and the root whatever its value.
class LargeNode : public TreeNode {
public:
    explicit LargeNode(Element node_value) : TreeNode(node_value), payload{} {}
    std::int32_t payload[9];
};

// Walks down from start by signed comparison with each node's value (greater, less or equal link)
// and stores node, whose links are empty, in the first empty link it meets. No existing link
// changes: the new node is always a leaf.
void tree_insert(TreeNode* start, TreeNode* node);
