// Whatever the HTTP client may deliver, sorted into an error kind and handed to the app's own
// reply handlers (the session's lookups, the account screens, the event image cache and the
// sidebar pictures) as if it came from the service.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "frame/Globals.h"
#include "media/SidebarManager.h"
#include "media/SlideshowManager.h"
#include "scenes/accounts/LoginScene.h"
#include "scenes/accounts/MyAccountScene.h"
#include "scenes/accounts/RegisterScene.h"
#include "service/URLConnection.h"

#include "engine/net/HttpClient.h"

#include <cstdlib>

// This runs once per process. Nothing is set up again between inputs, so what a handler leaves in
// Globals or in the managers may still be there for the next input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzApp::start(argc, argv);
    Globals::getInstance()->currentEvent.ID = "20000000053";
    SlideshowManager::changeEvent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::uint8_t which = input.byte();
    engine::HttpResponse response;
    // 200 fills three of the nine places, so handlers see a plain success more often than any
    // other status. A byte of 13 picks place 4, which is 204.
    static const long kStatuses[] = {200, 200, 200, 0, 204, 301, 404, 500, 503};
    response.statusCode = kStatuses[input.byte() % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    // Only 200 and 204 from the table count as succeeded; 0, 301 and the error statuses do not.
    response.succeeded = response.statusCode >= 200 && response.statusCode < 300;
    std::string body = input.rest();
    response.body.assign(body.begin(), body.end());

    ResponsePackage package = URLConnection::classifyResponse(&response);
    // A package without an error must carry a body, so a 204 or 200 with nothing in it has to be
    // sorted into some error kind.
    if (package.error == REQUEST_ERROR_NONE && package.response.empty()) std::abort();

    // The remainder runs from 0 to 13 and each value has a case, so a new handler needs both a new
    // case and a larger divisor.
    switch (which % 14) {
    case 0: Globals::didUpdateEventTypes(package); break;
    case 1: Globals::getImageCount(package); break;
    case 2: FuzzApp::show<LoginScene>(Login_Scene)->UserLogin(package); break;
    case 3: FuzzApp::show<LoginScene>(Login_Scene)->passwordResetResponse(package); break;
    case 4: FuzzApp::show<RegisterScene>(Register_Scene)->CreateAccount(package); break;
    case 5: {
        auto* account = FuzzApp::show<MyAccountScene>(My_Account_Scene);
        if (input.byte() & 1) account->gotAccountInfo(package);
        else account->updatedAccountInfo(package);
        break;
    }
    case 6: SlideshowManager::getInstance()->didUpdateSlideshowCount(package); break;
    case 7: SlideshowManager::getInstance()->didGetNextSlide(package); break;
    case 8: SlideshowManager::getInstance()->didGetUploadGalleryList(package); break;
    case 9: SlideshowManager::getInstance()->didGetNextUploadGalleryImage(package, input.byte() % 8); break;
    case 10: SlideshowManager::getInstance()->didUploadGalleryImage(package); break;
    case 11: SlideshowManager::getInstance()->didSaveUploads(package); break;
    case 12: SidebarManager::getInstance()->didFetchSidebarData(package); break;
    case 13:
        if (input.byte() & 1) SidebarManager::getInstance()->didFetchSidebarImage(package);
        else SidebarManager::getInstance()->didFetchVenueLogo(package);
        break;
    }
    // A frame runs after the handler, so trouble that shows only once the app goes on is caught
    // with the input that caused it.
    FuzzApp::frames(1);
    return 0;
}
