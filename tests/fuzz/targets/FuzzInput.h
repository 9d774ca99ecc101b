#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Splits one fuzz input into pieces: each take() reads a length byte and that many bytes
// (or what is left), rest() takes everything that remains.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    std::uint8_t byte() { return offset < size ? data[offset++] : 0; }
    std::string take() {
        std::size_t length = byte();
        if (length > size - offset) length = size - offset;
        std::string piece(reinterpret_cast<const char*>(data + offset), length);
        offset += length;
        return piece;
    }
    std::string rest() {
        std::string piece(reinterpret_cast<const char*>(data + offset), size - offset);
        offset = size;
        return piece;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};
