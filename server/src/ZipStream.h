#pragma once

#include "FileStore.h"
#include "ServiceRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

// A ZIP archive of stored files, written while it is sent: the plan (names, paths, sizes) is
// made up front, so the length is known, and each file is read only when its turn comes.
// Entries are stored as they are (pictures do not compress), each with its CRC in the local
// header (read once before its bytes go out), so every unzip tool reads the archive, also
// those that stream it. Offsets past 4 GiB use the ZIP64 forms.
class ZipStream : public ReplyStream {
public:
    struct Entry {
        std::string name; // UTF-8, "/" between folders
        std::string path; // the file to read (what the opener takes)
        std::uint64_t size = 0;
        std::int64_t modified = 0; // seconds since 1970, UTC
    };

    // Opens an entry's file when its turn comes (default: path is a plain file's path).
    using Opener = std::function<std::unique_ptr<StoredFile>(const std::string& path)>;
    // zip64From: sizes and offsets from this value on take the ZIP64 forms (tests lower it).
    explicit ZipStream(std::vector<Entry> entries, std::uint64_t zip64From = 0xFFFFFFFFu, Opener open = {});
    ~ZipStream() override;
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    std::uint64_t size() const override { return m_total; }
    void next(std::string& piece) override;

    // A name that is safe as one part of an entry path: no separators, control or reserved
    // characters, no dots or spaces at its ends, at most maxBytes bytes of whole characters.
    static std::string safeName(const std::string& text, std::size_t maxBytes = 60);

private:
    enum class Phase { Local, Data, Central, End, Done };
    bool bigSize(std::size_t i) const { return m_entries[i].size >= m_zip64From; }
    std::size_t centralExtra(std::size_t i) const;
    void writeLocal(std::string& piece);
    void writeData(std::string& piece);
    void writeCentral(std::string& piece);
    void writeEnd(std::string& piece);

    std::vector<Entry> m_entries;
    std::vector<std::uint64_t> m_offsets;
    std::vector<std::uint32_t> m_crcs;
    std::uint64_t m_zip64From;
    std::uint64_t m_centralOffset = 0;
    std::uint64_t m_centralSize = 0;
    std::uint64_t m_total = 0;
    bool m_zip64End = false;
    Phase m_phase = Phase::Local;
    std::size_t m_index = 0;
    Opener m_open;
    std::unique_ptr<StoredFile> m_file;
    std::uint64_t m_dataOffset = 0;
};

} // namespace server
