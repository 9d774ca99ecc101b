/*
 * Reads a stored file in consecutive pieces, each starting at the offset where the last one ended.
 */
#include "FileStream.h"

#include "StorageError.h"

namespace server {

FileStream::FileStream(const std::string& path) : FileStream(openPlainFile(path)) {}

FileStream::FileStream(std::unique_ptr<StoredFile> file) : m_file(std::move(file)) {
    if (!m_file) throw StorageError("stored picture is missing");
    m_size = m_file->size();
}

FileStream::~FileStream() = default;

void FileStream::next(std::string& piece) {
    m_file->read(m_offset, pieceBytes, piece);
    // An empty piece is the normal end only once m_size bytes have gone out.
    if (piece.empty() && m_offset < m_size) throw StorageError("stored picture shrank");
    m_offset += piece.size();
}

} // namespace server
