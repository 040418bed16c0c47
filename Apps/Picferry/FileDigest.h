// The digest of a file's bytes: read now, or read back from a copy beside
// the caller's work. A source is deleted only when its bytes, right before
// the delete, have the digest its copy holds: the same size alone proves
// nothing (another card with the same names, a photo rewritten meanwhile).
#pragma once

#include <cstdint>
#include <future>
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

// The digest of the file's bytes as they are now; nullopt when it cannot be
// read to its end.
std::optional<ContentDigest> DigestOfFile(const std::u16string& path);

// The digest of a copy just made, read back from the copy on a thread of its
// own, so the next copy runs while this one is read. What it proves is what
// the copy holds, whatever the source held while it was copied.
class CopyDigest {
public:
    // No copy: Get answers nullopt.
    CopyDigest() = default;
    // Starts reading the file at `path`.
    static CopyDigest Of(const std::u16string& path);

    // The digest once read (waits for it); nullopt without a copy or when
    // the copy could not be read to its end.
    std::optional<ContentDigest> Get() const;

private:
    std::shared_future<std::optional<ContentDigest>> m_digest;
};
