// The Windows build answers a proxy's NTLM or Negotiate challenge with the
// logged-in user's credentials through SSPI: libcurl must be built with it.
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

TEST(WindowsLibcurl, SpeaksNtlmAndNegotiateThroughSspi) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->features & CURL_VERSION_SSPI, 0) << "libcurl built without SSPI";
  EXPECT_NE(info->features & CURL_VERSION_NTLM, 0) << "libcurl built without NTLM";
  EXPECT_NE(info->features & CURL_VERSION_SPNEGO, 0) << "libcurl built without Negotiate (SPNEGO)";
}

}  // namespace
