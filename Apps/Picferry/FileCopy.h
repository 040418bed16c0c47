// Copying a photo file byte for byte together with the digest of what was
// written, and the digest of a file as it is now. A source is deleted only
// when its bytes, right before the delete, have the digest its copy was
// written with: the same size alone proves nothing (another card with the
// same names, a photo rewritten meanwhile).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A 128-bit digest of a file's bytes. It tells apart files that differ by
// accident or by a change on the card; it is no defence against files made
// to collide, which a card's own owner has no reason to craft.
struct ContentDigest {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const ContentDigest&) const = default;
};

// Copies `source` into a new file `destination` (failing when something of
// that name exists) and answers the digest of the bytes written. A copy that
// fails leaves nothing behind. Throws DiskFullError when the disk is full,
// std::runtime_error otherwise.
ContentDigest CopyToNewFile(const std::u16string& source, const std::u16string& destination);

// The digest of the file's bytes as they are now; nullopt when it cannot be
// read to its end.
std::optional<ContentDigest> DigestOfFile(const std::u16string& path);
