// Reading version blocks node by node, with every offset checked.
#include "Platform/res/VersionBlock.h"

#include <vector>

namespace {

// A node header is three words: the node length, the value length and the value type.
constexpr size_t kHeaderBytes = 6;
// Bounds the recursion of ValidTree: the root is depth 0, so at most nine levels pass.
constexpr int kMaxDepth = 8;

// Rounds up to a multiple of four, e.g. 38 becomes 40.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

uint16_t Word(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Only ASCII A to Z are folded; other characters must match exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

struct Node {
    size_t begin = 0, end = 0;  // the node with its children
    size_t keyBegin = 0, keyUnits = 0;
    VersionValue value;
    // Children follow the value, rounded up to four bytes.
    size_t children = 0;  // where the first child may start
};

// The node at `at`, inside [at, limit); nullopt when it does not fit.
std::optional<Node> ReadNode(std::span<const uint8_t> b, size_t at, size_t limit) {
    // Comparing at with limit first keeps limit - at from wrapping around.
    if (at > limit || limit - at < kHeaderBytes) return std::nullopt;
    Node n;
    n.begin = at;
    const size_t length = Word(b, at);
    // A node must cover at least its own header and must not run past its limit.
    if (length < kHeaderBytes || length > limit - at) return std::nullopt;
    n.end = at + length;
    n.value.length = Word(b, at + 2);
    const uint16_t type = Word(b, at + 4);
    if (type > 1) return std::nullopt;
    n.value.text = type == 1;
    n.keyBegin = at + kHeaderBytes;
    size_t p = n.keyBegin;
    for (;; p += 2) {
        // The key is read in 2-byte units and must end with a zero word inside the node.
        if (p + 2 > n.end) return std::nullopt;  // the key is not terminated
        if (Word(b, p) == 0) break;
    }
    n.keyUnits = (p - n.keyBegin) / 2;
    const size_t valueBegin = Align4(p + 2);
    // Text values count UTF-16 units: "Lumen Viewer" plus its terminator is 13 units, 26 bytes.
    n.value.bytes = n.value.text ? size_t(n.value.length) * 2 : n.value.length;
    if (n.value.bytes == 0) {
        // An empty value's offset is clamped to the node's end, since aligning past the key may
        // step beyond it.
        n.value.offset = std::min(valueBegin, n.end);
    } else {
        if (valueBegin > n.end || n.value.bytes > n.end - valueBegin) return std::nullopt;
        n.value.offset = valueBegin;
    }
    n.children = Align4(n.value.offset + n.value.bytes);
    return n;
}

// The children of `parent`, in order; nullopt when one of them does not fit.
std::optional<std::vector<Node>> Children(std::span<const uint8_t> b, const Node& parent) {
    std::vector<Node> children;
    // Children follow one another, each starting on a 4-byte boundary; each is at least 6 bytes
    // long, so the loop always advances and stops at the parent's end.
    for (size_t at = parent.children; at < parent.end; ) {
        auto child = ReadNode(b, at, parent.end);
        if (!child) return std::nullopt;
        children.push_back(*child);
        at = Align4(child->end);
    }
    return children;
}

bool ValidTree(std::span<const uint8_t> b, const Node& node, int depth) {
    if (depth > kMaxDepth) return false;
    auto children = Children(b, node);
    if (!children) return false;
    for (const Node& child : *children)
        if (!ValidTree(b, child, depth + 1)) return false;
    return true;
}

bool KeyIs(std::span<const uint8_t> b, const Node& n, std::u16string_view key) {
    if (n.keyUnits != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (Fold(Word(b, n.keyBegin + 2 * i)) != Fold(key[i])) return false;
    return true;
}

std::optional<Node> Root(std::span<const uint8_t> block) {
    const size_t length = VersionBlockLength(block);
    // A root length of 0 (fewer than 2 bytes) or longer than the bytes is refused; bytes past the
    // root's length are ignored.
    if (length == 0 || length > block.size()) return std::nullopt;
    return ReadNode(block, 0, length);
}

}  // namespace

// The root's first little-endian word is the length of the whole block.
size_t VersionBlockLength(std::span<const uint8_t> block) { return block.size() < 2 ? 0 : Word(block, 0); }

bool IsValidVersionBlock(std::span<const uint8_t> block) {
    const auto root = Root(block);
    return root && ValidTree(block, *root, 0);
}

std::optional<VersionValue> FindVersionValue(std::span<const uint8_t> block, std::u16string_view path) {
    auto node = Root(block);
    if (!node) return std::nullopt;
    size_t start = 0;
    // The path is split at backslashes, and empty parts are skipped, so "\\" alone walks no nodes
    // and returns the root's value, the fixed file info.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        const std::u16string_view key = path.substr(start, end - start);
        start = end + 1;
        if (key.empty()) continue;
        // Only the nodes along the path are checked here, not the whole tree.
        const auto children = Children(block, *node);
        if (!children) return std::nullopt;
        const Node* next = nullptr;
        for (const Node& child : *children)
            if (KeyIs(block, child, key)) {
                next = &child;
                break;
            }
        if (!next) return std::nullopt;
        // Copied, because the children vector ends with this iteration.
        node = *next;
    }
    return node->value;
}
