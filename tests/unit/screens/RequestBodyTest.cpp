#include "scenes/accounts/LoginScene.h"
#include "scenes/accounts/MyAccountScene.h"
#include "scenes/accounts/RegisterScene.h"

#include <gtest/gtest.h>

namespace {

// SHA-256 of "REZ_Grit_538" followed by the password.
const std::string kHashOfPw = "a15d075f5ad30843d2cf65bb196ab89dc256e5c4ee7f39eaa9b2282dd4a7846d";
const std::string kHashOfNothing = "d166aa81dde3fdcb8bb221ed0f97ce5198b7418d8dc945188a434e98fe176031";
const std::string kHashOfSecret1 = "3f0eb3a7ca67b1a66b33cbaf23592558a0bb144f27e235cf42e9b50cd135857a";

TEST(RequestBodyTest, LoginEmailLosesItsSpacesAndIsEncoded) {
    EXPECT_EQ(LoginScene::emailForRequest("  jane +1@ example.com "), "jane%2B1%40example%2Ecom");
    // Nothing typed can add a parameter of its own.
    EXPECT_EQ(LoginScene::emailForRequest("a@b.c&pwhash=x"), "a%40b%2Ec%26pwhash%3Dx");
}

TEST(RequestBodyTest, RegistrationEncodesNameAndEmail) {
    EXPECT_EQ(RegisterScene::requestBody("Jane Q. Doe", "j+1@x.com", "pw"),
              "id=0&uname=Jane%20Q%2E%20Doe&email=j%2B1%40x%2Ecom&pwhash=" + kHashOfPw + "&info=i");
}

TEST(RequestBodyTest, AccountUpdate) {
    EXPECT_EQ(MyAccountScene::updateBody("AUTH", "Zoë", "O'Neil", "5551234567", "Choose Not To Answer",
                                         "1990-12-31", "secret1", "pw"),
              "&auth=AUTH&fnam=Zo%C3%AB&lnam=O%27Neil&phne=5551234567&gndr=PrefNotAns&bday=1990-12-31&cpw=" +
                  kHashOfSecret1 + "&npw=" + kHashOfPw);
    // No password change: the hashes of two empty passwords; an untouched gender sends its label.
    EXPECT_EQ(MyAccountScene::updateBody("AUTH", "", "", "", "Gender", "", "", ""),
              "&auth=AUTH&fnam=&lnam=&phne=&gndr=Gender&bday=&cpw=" + kHashOfNothing +
                  "&npw=" + kHashOfNothing);
    // A phone that was never finished (so never checked) cannot break the body.
    EXPECT_EQ(MyAccountScene::updateBody("A", "", "", "1&x=2", "Male", "", "", "").find("&x="),
              std::string::npos);
}

} // namespace
