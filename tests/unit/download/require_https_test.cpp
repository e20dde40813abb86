#include <gtest/gtest.h>

#include "zu/http.h"

namespace zu {
namespace {

TEST(RequireHttps, AcceptsAbsoluteHttpsUrls) {
  for (const char* url : {"https://patch.example/manifest.json", "HTTPS://Patch.Example:8443/a/b?c=d#e",
                          "https://127.0.0.1:1/", "https://[::1]/x", "https://patch.example/%20x"}) {
    const auto result = require_https(url);
    EXPECT_TRUE(result.ok()) << url << ": " << result.error().render();
  }
}

TEST(RequireHttps, OtherSchemesAreRefusedWithTheUrlAsGiven) {
  for (const char* url :
       {"http://patch.example/manifest.json", "HTTP://patch.example/", "ftp://patch.example/f", "file:///etc/passwd",
        "mailto:ops@patch.example", "javascript:alert(1)", "data:text/plain,x"}) {
    const auto result = require_https(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error().render(), std::string("solo se permiten URLs HTTPS: ") + url);
    EXPECT_EQ(result.error().chain().size(), 1u);
  }
}

TEST(RequireHttps, TextThatIsNotAnAbsoluteUrlIsInvalid) {
  for (const char* url :
       {"", "   ", "patch.example/manifest.json", "/manifest.json", "//patch.example/x", "1https://patch.example/",
        "https://", "http://", "https://host:99999/", "https://exa mple.example/",
        // What a browser would clean up but libcurl would request as written
        // (or refuse): the check and the request must read one address.
        "  https://patch.example/x \n", "https://patch.example/x ", "ht\ttps://patch.example/",
        "https://patch.example/a b", "https:\\\\patch.example\\x", "https://patch.example\\x", "https:patch.example/x",
        "https:///patch.example/x", "http:\\\\patch.example/"}) {
    const auto result = require_https(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error().message(), std::string("URL inválida: ") + url) << result.error().render();
    EXPECT_EQ(result.error().chain().size(), 2u) << url;  // over the parser's message
  }
}

}  // namespace
}  // namespace zu
