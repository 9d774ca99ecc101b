#pragma once

#include <cstddef>

namespace server {

class Service;

// book/submitBookData.php and the published files of each book under "books/<token>/".
class BookHandlers {
public:
    static constexpr std::size_t maxDocumentBytes = 1024 * 1024;
    static void install(Service& service);
};

} // namespace server
