/*
 * Turns a planned list of files into the bytes of a ZIP archive, one piece per call. The
 * constructor fixes the offsets and the total length before any file is opened; next() then
 * alternates between a local header and file data for the entries, and ends with the central
 * directory and the closing records. m_phase and m_index hold the position between calls, while
 * m_offsets and m_crcs carry what the directory has to repeat about the entries. The widths added
 * up in the constructor must equal what the write methods append, because size() has already
 * reported the total.
 */
#include "ZipStream.h"

#include "FileStream.h"
#include "StorageError.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace server {

namespace {

// Bit 11 of the general purpose flags: the entry's name is UTF-8.
constexpr std::uint16_t kUtf8Names = 0x0800;
// The high byte 3 says Unix, which makes readers take the upper half of the external attributes as
// a file mode; the low byte 45 is format version 4.5, the one that brought ZIP64.
constexpr std::uint16_t kMadeByUnix = 0x0300 | 45;

// ZIP numbers are little-endian, so the low byte goes first, whatever the host's own order. Bits
// above the lowest 16 are dropped. Through put32, 0x04034b50 becomes the bytes 50 4B 03 04.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// MS-DOS date and time fields (local time of the archive is UTC here); 1980 at the earliest.
void dosTime(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    if (!gmtime_r(&t, &tm) || tm.tm_year < 80) {
        time = 0;
        // Month and day count from 1, so the earliest valid date is 33 (1 January 1980), not 0.
        date = (0 << 9) | (1 << 5) | 1;
        return;
    }
    // Seconds are kept in units of two, so an odd second is rounded down. 14:30:10 gives 14 << 11
    // | 30 << 5 | 5 = 29637.
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// All ones tells the reader to look for the real value in the ZIP64 form. The constructor caps
// m_zip64From at 0xFFFFFFFF, so a value below the limit fits the cast.
std::uint32_t clamp32(std::uint64_t value, std::uint64_t limit) {
    return value >= limit ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

} // namespace

// Adds up the archive without reading a file. A single 1000-byte entry named "a.jpg" takes 30 + 5
// + 1000 = 1035 bytes, its directory record 46 + 5 = 51 and the end record 22, so m_total is 1108.
// A big entry adds a 20-byte ZIP64 field to its local header.
ZipStream::ZipStream(std::vector<Entry> entries, std::uint64_t zip64From, Opener open)
    : m_entries(std::move(entries)), m_zip64From(std::min<std::uint64_t>(zip64From, 0xFFFFFFFFu)),
      m_open(open ? std::move(open) : Opener(openPlainFile)) {
    m_offsets.resize(m_entries.size());
    m_crcs.resize(m_entries.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_offsets[i] = offset;
        offset += 30 + m_entries[i].name.size() + (bigSize(i) ? 20 : 0) + m_entries[i].size;
    }
    m_centralOffset = offset;
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_centralSize += 46 + m_entries[i].name.size() + centralExtra(i);
    // The end record counts entries in 16 bits, so the count reaches its limit long before the
    // sizes do; a lowered zip64From lowers this limit too.
    std::uint64_t countLimit = std::min<std::uint64_t>(m_zip64From, 0xFFFF);
    m_zip64End = m_entries.size() >= countLimit || m_centralOffset >= m_zip64From || m_centralSize >= m_zip64From;
    m_total = m_centralOffset + m_centralSize + (m_zip64End ? 56 + 20 : 0) + 22;
    // Without entries there is no local header to write; writeCentral then adds nothing and passes
    // straight on to the end record.
    if (m_entries.empty()) m_phase = Phase::Central;
}

ZipStream::~ZipStream() = default;

// Four bytes of field header plus eight for each value that overflows: 12 for a far offset alone,
// 20 for the two sizes, 28 for both. It is 0 when nothing overflows, and the field is then left
// out.
std::size_t ZipStream::centralExtra(std::size_t i) const {
    std::size_t fields = (bigSize(i) ? 2 : 0) + (m_offsets[i] >= m_zip64From ? 1 : 0);
    return fields ? 4 + 8 * fields : 0;
}

// Once the end record is out, further calls leave the piece empty.
void ZipStream::next(std::string& piece) {
    piece.clear();
    switch (m_phase) {
    case Phase::Local: return writeLocal(piece);
    case Phase::Data: return writeData(piece);
    case Phase::Central: return writeCentral(piece);
    case Phase::End: return writeEnd(piece);
    case Phase::Done: return;
    }
}

// Reads the whole file once for its CRC (it must still have its planned length), then
// writes the local header; its bytes follow in the Data phase.
void ZipStream::writeLocal(std::string& piece) {
    const Entry& e = m_entries[m_index];
    m_file = m_open(e.path);
    if (!m_file) throw StorageError("a picture of the archive is missing");
    if (m_file->size() != e.size) throw StorageError("a picture of the archive changed its length");
    std::string buffer;
    uLong crc = crc32(0L, Z_NULL, 0);
    // The step adds what the last read delivered, so short reads are fine, but an empty one would
    // loop forever and has to throw.
    for (std::uint64_t seen = 0; seen < e.size; seen += buffer.size()) {
        m_file->read(seen, FileStream::pieceBytes, buffer);
        if (buffer.empty()) throw StorageError("a picture of the archive changed its length");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(buffer.size()));
    }
    // Kept for the central directory, which repeats the CRC after the file is closed.
    m_crcs[m_index] = static_cast<std::uint32_t>(crc);
    std::uint16_t time = 0, date = 0;
    dosTime(e.modified, time, date);
    bool big = bigSize(m_index);
    piece.reserve(30 + e.name.size() + 20);
    put32(piece, 0x04034b50);
    put16(piece, big ? 45 : 20);
    put16(piece, kUtf8Names);
    put16(piece, 0); // stored
    put16(piece, time);
    put16(piece, date);
    put32(piece, m_crcs[m_index]);
    put32(piece, clamp32(e.size, m_zip64From));
    put32(piece, clamp32(e.size, m_zip64From));
    put16(piece, static_cast<std::uint32_t>(e.name.size()));
    put16(piece, big ? 20 : 0);
    piece += e.name;
    if (big) {
        put16(piece, 0x0001);
        put16(piece, 16);
        put64(piece, e.size);
        put64(piece, e.size);
    }
    m_dataOffset = 0;
    m_phase = Phase::Data;
}

void ZipStream::writeData(std::string& piece) {
    const Entry& e = m_entries[m_index];
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(FileStream::pieceBytes, e.size - m_dataOffset));
    m_file->read(m_dataOffset, want, piece);
    // The header with this length is already out and later offsets count on it, so a short read
    // cannot be made up for and ends the archive with an exception.
    if (piece.size() != want) throw StorageError("a picture of the archive could not be read");
    m_dataOffset += want;
    if (m_dataOffset == e.size) {
        m_file.reset();
        ++m_index;
        m_phase = m_index < m_entries.size() ? Phase::Local : Phase::Central;
        // The directory walks the entries again from the first.
        if (m_phase == Phase::Central) m_index = 0;
    }
    // An empty file has no data piece; the next phase writes at once.
    if (piece.empty()) next(piece);
}

// The central directory goes out in batches of entries.
void ZipStream::writeCentral(std::string& piece) {
    // m_index stays where the batch ended, so the next call goes on from there: 1000 entries go
    // out as 512 and then 488.
    std::size_t end = std::min(m_entries.size(), m_index + 512);
    for (; m_index < end; ++m_index) {
        const Entry& e = m_entries[m_index];
        std::uint16_t time = 0, date = 0;
        dosTime(e.modified, time, date);
        bool big = bigSize(m_index);
        bool farOffset = m_offsets[m_index] >= m_zip64From;
        std::size_t extra = centralExtra(m_index);
        put32(piece, 0x02014b50);
        put16(piece, kMadeByUnix);
        put16(piece, extra ? 45 : 20);
        put16(piece, kUtf8Names);
        put16(piece, 0);
        put16(piece, time);
        put16(piece, date);
        put32(piece, m_crcs[m_index]);
        put32(piece, clamp32(e.size, m_zip64From));
        put32(piece, clamp32(e.size, m_zip64From));
        put16(piece, static_cast<std::uint32_t>(e.name.size()));
        put16(piece, static_cast<std::uint32_t>(extra));
        put16(piece, 0); // comment
        put16(piece, 0); // disk
        put16(piece, 0); // internal attributes
        put32(piece, 0100644u << 16); // a regular file, rw-r--r--
        put32(piece, clamp32(m_offsets[m_index], m_zip64From));
        piece += e.name;
        if (extra) {
            put16(piece, 0x0001);
            // The field's length leaves out its own four-byte header. The sizes must come before
            // the offset, and only values whose 32-bit field is all ones may appear.
            put16(piece, static_cast<std::uint32_t>(extra - 4));
            if (big) {
                put64(piece, e.size);
                put64(piece, e.size);
            }
            if (farOffset) put64(piece, m_offsets[m_index]);
        }
    }
    if (m_index == m_entries.size()) m_phase = Phase::End;
    if (piece.empty()) next(piece);
}

void ZipStream::writeEnd(std::string& piece) {
    std::uint64_t count = m_entries.size();
    if (m_zip64End) {
        std::uint64_t recordOffset = m_centralOffset + m_centralSize;
        put32(piece, 0x06064b50);
        // The record's length without its signature and this field itself: 56 - 12 = 44.
        put64(piece, 44);
        put16(piece, kMadeByUnix);
        put16(piece, 45);
        put32(piece, 0);
        put32(piece, 0);
        put64(piece, count);
        put64(piece, count);
        put64(piece, m_centralSize);
        put64(piece, m_centralOffset);
        put32(piece, 0x07064b50);
        put32(piece, 0);
        // The locator points at the ZIP64 end record, which starts where the directory ends.
        put64(piece, recordOffset);
        put32(piece, 1);
    }
    std::uint64_t countLimit = std::min<std::uint64_t>(m_zip64From, 0xFFFF);
    std::uint32_t shortCount = count >= countLimit ? 0xFFFF : static_cast<std::uint32_t>(count);
    put32(piece, 0x06054b50);
    put16(piece, 0);
    put16(piece, 0);
    put16(piece, shortCount);
    put16(piece, shortCount);
    put32(piece, clamp32(m_centralSize, m_zip64From));
    put32(piece, clamp32(m_centralOffset, m_zip64From));
    put16(piece, 0);
    m_phase = Phase::Done;
}

std::string ZipStream::safeName(const std::string& text, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of a UTF-8 character, so the byte limit cuts between
        // characters: "aéé" with maxBytes 3 becomes "aé".
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + length > text.size()) break;
        if (out.size() + length > maxBytes) break;
        if (length == 1) {
            bool reserved = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
            out.push_back(reserved ? '_' : static_cast<char>(c));
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    // Trimming comes after the cut, since the cut may itself leave a dot or space at the end. A
    // text of only dots and spaces gives an empty name, which the caller must expect.
    std::size_t first = out.find_first_not_of(". ");
    if (first == std::string::npos) return std::string();
    std::size_t last = out.find_last_not_of(". ");
    return out.substr(first, last - first + 1);
}

} // namespace server
