#include "tree_node.h"

namespace {

// Releases a node of any kind, and its subtrees, through its TreeNode link. `delete node` would be
// undefined: the node's dynamic type is one of the kinds, and TreeNode has no virtual destructor.
// So the two halves of a delete-expression are done apart, and neither needs the kind.
// - node->~TreeNode() is the node's whole destruction: a kind adds only a payload of integers,
//   which need no destruction, so the kind's own (implicit) destructor would do nothing more. A
//   program may end an object's lifetime by releasing its storage without calling its destructor,
//   provided it does not depend on that destructor's effects; here there are none left.
// - ::operator delete(node) is the unsized global release: it returns the whole block that
//   `new` obtained for the kind, whatever its size, without being told the size. It receives the
//   address of the TreeNode part, which is the block's address: in the x86-64 C++ ABI that both
//   compilers follow, the single non-virtual base of a class without virtual functions lies at
//   offset 0 (the tests check that every released address is one that `new` returned).
void release_node(TreeNode* node) {
    node->~TreeNode();
    ::operator delete(node);
}

}  // namespace

// Recursion one call per tree level: a chain of n nodes nests n destructor calls.
TreeNode::~TreeNode() {
    if (greater != nullptr) {
        release_node(greater);
    }
    if (less != nullptr) {
        release_node(less);
    }
    if (equal != nullptr) {
        release_node(equal);
    }
}

void tree_insert(TreeNode* start, TreeNode* node) {
    const Element v = node->value;
    TreeNode* current = start;
    for (;;) {
        TreeNode** link = v > current->value   ? &current->greater
                          : v < current->value ? &current->less
                                               : &current->equal;
        if (*link == nullptr) {
            *link = node;
            return;
        }
        current = *link;
    }
}

bool tree_sort(Element pivot, const Element* values, std::uint32_t n) {
    {
        // A local, never on the heap: the tree's teardown starts from its destructor.
        LargeNode root(pivot);
        for (std::uint32_t i = 0; i < n; ++i) {
            const Element v = values[i];
            TreeNode* node = nullptr;
            if (v < 0) {
                node = new MediumNode(v);
            } else if (v == 0) {
                node = new LargeNode(v);
            } else {
                node = new SmallNode(v);
            }
            tree_insert(&root, node);
        }
    }
    // Every allocation goes through the global operator, whose new-handler never returns: there
    // is no failure to report.
    return true;
}
