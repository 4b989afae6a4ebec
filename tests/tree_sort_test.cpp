// The tree that tree_insert builds, seen through the node classes, and its teardown by the root's
// destructor. Nodes of all three kinds are made here and released by the kernel's teardown, so a
// sanitizer build checks that release with the heap's own operators.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tree_node.h"

namespace {

// A heap node of the kind that tree_sort makes for value.
TreeNode* make_node(Element value) {
    if (value < 0) {
        return new MediumNode(value);
    }
    if (value == 0) {
        return new LargeNode(value);
    }
    return new SmallNode(value);
}

// The tree as text: the value, then in braces each non-empty link, greater as '>', less as '<',
// equal as '=', followed by its subtree.
std::string render(const TreeNode& node) {
    std::string links;
    const auto add = [&links](char mark, const TreeNode* child) {
        if (child != nullptr) {
            links += links.empty() ? "" : " ";
            links += mark + render(*child);
        }
    };
    add('>', node.greater);
    add('<', node.less);
    add('=', node.equal);
    const std::string value = std::to_string(node.value);
    return links.empty() ? value : value + "{" + links + "}";
}

struct ShapeCase {
    const char* name;
    Element pivot;
    std::vector<Element> values;
    std::string tree;
};

class TreeInsert : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TreeInsert, BuildsTheTreeLeafByLeaf) {
    LargeNode root(GetParam().pivot);
    for (const Element value : GetParam().values) {
        tree_insert(&root, make_node(value));
    }
    EXPECT_EQ(render(root), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TreeInsert,
    ::testing::Values(ShapeCase{"RootOnly", 7, {}, "7"},
                      // Equal values chain through equal links in the order of their insertion.
                      ShapeCase{"MixedSigns",
                                0,
                                {3, -1, 0, 0, 5, -7, 3, 0, -1},
                                "0{>3{>5 =3} <-1{<-7 =-1} =0{=0{=0}}}"},
                      // Signed comparison over the whole range: a difference would overflow here.
                      ShapeCase{"Extremes",
                                INT_MIN,
                                {INT_MAX, INT_MIN, 0, -1},
                                "-2147483648{>2147483647{<0{<-1}} =-2147483648}"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Follows less links from node and returns the values met; every node on the way has empty
// greater and equal links, or the walk stops with a failure.
std::vector<Element> less_chain(const TreeNode* node) {
    std::vector<Element> values;
    for (; node != nullptr; node = node->less) {
        values.push_back(node->value);
        if (node->greater != nullptr || node->equal != nullptr) {
            ADD_FAILURE() << "node " << node->value << " is not part of a plain less chain";
            break;
        }
    }
    return values;
}

std::vector<Element> count_down(Element from, Element to) {
    std::vector<Element> values;
    for (Element value = from; value >= to; --value) {
        values.push_back(value);
    }
    return values;
}

// The measured input, 1024 down to 1 under the root 512: two chains and one equal node. Its
// teardown nests 512 destructor calls.
TEST(TreeInsert, MeasuredInputDegeneratesIntoTwoChains) {
    LargeNode root(512);
    for (Element value = 1024; value >= 1; --value) {
        tree_insert(&root, make_node(value));
    }
    EXPECT_EQ(less_chain(root.greater), count_down(1024, 513));
    EXPECT_EQ(less_chain(root.less), count_down(511, 1));
    ASSERT_NE(root.equal, nullptr);
    EXPECT_EQ(render(*root.equal), "512");
}

// Built over storage full of ones: the constructor itself must set the links and the payload.
template <typename Node>
void expect_fresh_node(Element value) {
    alignas(Node) unsigned char storage[sizeof(Node)];
    std::memset(storage, 0xff, sizeof storage);
    Node* node = new (storage) Node(value);
    EXPECT_EQ(node->value, value);
    EXPECT_EQ(node->greater, nullptr);
    EXPECT_EQ(node->less, nullptr);
    EXPECT_EQ(node->equal, nullptr);
    for (const std::int32_t word : node->payload) {
        EXPECT_EQ(word, 0);
    }
    node->~Node();
}

TEST(NodeConstruction, EveryKindStartsWithEmptyLinksAndAZeroPayload) {
    expect_fresh_node<SmallNode>(5);
    expect_fresh_node<MediumNode>(-5);
    expect_fresh_node<LargeNode>(0);
}

// The kinds are told apart by the heap only by their sizes.
static_assert(sizeof(TreeNode) < sizeof(SmallNode) && sizeof(SmallNode) < sizeof(MediumNode) &&
              sizeof(MediumNode) < sizeof(LargeNode));

}  // namespace
