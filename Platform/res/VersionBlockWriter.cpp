// Version blocks from nodes, each serialised with its header, key, value and
// children at the 4-byte boundaries the reader expects.
#include "Platform/res/VersionBlockWriter.h"

#include <cstring>

namespace {

// A node before serialisation; valueLength goes into the header as given, so text nodes count
// UTF-16 units and binary nodes count bytes, independent of value's actual size.
struct Node {
    std::u16string key;
    std::vector<uint8_t> value;
    uint16_t valueLength = 0;
    bool text = false;
    std::vector<Node> children;
};

void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t word) {
    out[at] = static_cast<uint8_t>(word);
    out[at + 1] = static_cast<uint8_t>(word >> 8);
}
void Pad(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

// The six header bytes are reserved first and filled last, because the total length is known only
// after all children are written; padding is measured from out's start, which the root's zero
// offset and the Pad before each child keep aligned.
void Write(const Node& node, std::vector<uint8_t>& out) {
    const size_t begin = out.size();
    out.resize(begin + 6);
    for (char16_t c : node.key) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    Pad(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        Pad(out);
        Write(child, out);
    }
    // The total is truncated to 16 bits, so a node larger than 65535 bytes gets a wrong length.
    PutWord(out, begin, static_cast<uint16_t>(out.size() - begin));
    PutWord(out, begin + 2, node.valueLength);
    PutWord(out, begin + 4, node.text ? 1 : 0);
}

Node Text(std::u16string key, const std::u16string& text) {
    // The length counts the terminator: "1.0" gives 4 units and 8 value bytes.
    Node n{std::move(key), {}, static_cast<uint16_t>(text.size() + 1), true, {}};
    for (char16_t c : text) {
        n.value.push_back(static_cast<uint8_t>(c));
        n.value.push_back(static_cast<uint8_t>(c >> 8));
    }
    n.value.insert(n.value.end(), {0, 0});
    return n;
}

}  // namespace

std::vector<uint8_t> BuildVersionBlock(const VersionInfoSpec& spec) {
    // The fixed file info is 52 zero bytes except its first two words; memcpy stores them in host
    // byte order.
    Node root{u"VS_VERSION_INFO", std::vector<uint8_t>(52, 0), 52, false, {}};
    const uint32_t signature = 0xFEEF04BD, structVersion = 0x00010000;
    std::memcpy(root.value.data(), &signature, 4);
    std::memcpy(root.value.data() + 4, &structVersion, 4);
    // With no tables the root has no StringFileInfo child at all.
    if (!spec.tables.empty()) {
        Node strings{u"StringFileInfo", {}, 0, true, {}};
        for (const auto& table : spec.tables) {
            Node t{table.key, {}, 0, true, {}};
            for (const auto& [name, text] : table.strings) t.children.push_back(Text(name, text));
            strings.children.push_back(std::move(t));
        }
        root.children.push_back(std::move(strings));
    }
    if (spec.withVarFileInfo) {
        // Each language and code-page pair takes 4 bytes, so two pairs give a value length of 8.
        Node translation{u"Translation", {}, static_cast<uint16_t>(spec.translations.size() * 4), false, {}};
        for (const auto& [language, codePage] : spec.translations)
            for (uint16_t w : {language, codePage}) {
                translation.value.push_back(static_cast<uint8_t>(w));
                translation.value.push_back(static_cast<uint8_t>(w >> 8));
            }
        root.children.push_back(Node{u"VarFileInfo", {}, 0, true, {std::move(translation)}});
    }
    std::vector<uint8_t> out;
    Write(root, out);
    return out;
}
