#include "download/src/proxy_rules.h"

#include <gtest/gtest.h>

namespace zu::detail {
namespace {

// The system settings as a player's dialog leaves them, and what libcurl gets.
TEST(CurlProxyForHttps, TurnsTheSystemSettingsIntoLibcurlsForms) {
  struct Case {
    std::string servers, bypass;
    std::optional<std::string> proxy, no_proxy;
  };
  const Case cases[] = {
      {"proxy.lan:3128", "", "http://proxy.lan:3128", ""},
      {"http=web.lan:80;https=secure.lan:8443", "", "http://secure.lan:8443", ""},
      {"HTTPS=secure.lan:8443 ftp=f.lan:21", "", "http://secure.lan:8443", ""},
      {"http=web.lan:80;ftp=f.lan:21", "", std::nullopt, std::nullopt},  // nothing for https
      {"socks=s.lan:1080", "", std::nullopt, std::nullopt},
      {"", "<local>", std::nullopt, std::nullopt},  // discovery only
      {"http://proxy.lan:3128", "<local>;*.corp.example; intranet 10.*;*mid*", "http://proxy.lan:3128",
       "localhost,127.0.0.1,::1,.corp.example,intranet"},
  };
  for (const auto& c : cases) {
    const auto got = curl_proxy_for_https({c.servers, c.bypass, false});
    ASSERT_EQ(got.has_value(), c.proxy.has_value()) << c.servers;
    if (!got) continue;
    EXPECT_EQ(got->proxy, *c.proxy) << c.servers;
    EXPECT_EQ(got->no_proxy, *c.no_proxy) << c.servers;
  }
}

}  // namespace
}  // namespace zu::detail

namespace zu::detail {
namespace {

// Proxy URLs as users write them in a variable or the system settings.
TEST(ParseProxyUrl, ReadsSchemeHostPortAndDecodedCredentials) {
  struct Case {
    std::string text;
    std::string curl_url, address;
    std::optional<std::string> user, password;
  };
  const Case cases[] = {
      {"proxy.lan:3128", "http://proxy.lan:3128", "proxy.lan:3128", {}, {}},
      {"HTTP://Proxy.lan:3128/", "http://Proxy.lan:3128", "Proxy.lan:3128", {}, {}},
      {"http://proxy.lan", "http://proxy.lan:1080", "proxy.lan:1080", {}, {}},
      {"https://proxy.lan", "https://proxy.lan:443", "proxy.lan:443", {}, {}},
      {"socks5h://10.0.0.1:1080", "socks5h://10.0.0.1:1080", "10.0.0.1:1080", {}, {}},
      {"http://[::1]:8080", "http://[::1]:8080", "[::1]:8080", {}, {}},
      {"http://ana:s3cret@proxy.lan:3128", "http://proxy.lan:3128", "proxy.lan:3128", "ana", "s3cret"},
      // Escaped and unescaped reserved characters: the password runs to the last "@".
      {"http://CORP%5Cana:p%40ss:w@rd@proxy.lan:3128", "http://proxy.lan:3128", "proxy.lan:3128", "CORP\\ana",
       "p@ss:w@rd"},
      {"ana@proxy.lan:3128", "http://proxy.lan:3128", "proxy.lan:3128", "ana", {}},
      {"http://:@proxy.lan:3128", "http://proxy.lan:3128", "proxy.lan:3128", "", ""},
  };
  for (const auto& c : cases) {
    const auto got = parse_proxy_url(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().render();
    EXPECT_EQ(got->url_without_credentials(), c.curl_url) << c.text;
    EXPECT_EQ(got->address(), c.address) << c.text;
    EXPECT_EQ(got->user, c.user) << c.text;
    EXPECT_EQ(got->password, c.password) << c.text;
  }
}

// Refusals say what is wrong and never repeat what may be a credential.
TEST(ParseProxyUrl, RefusesMalformedPortsAndUnsupportedSchemes) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string bad_port = "puerto del proxy no válido (debe ser un número de 1 a 65535)";
  const Case cases[] = {
      {"http://proxy.lan:80a", bad_port},
      {"http://proxy.lan:0", bad_port},
      {"http://proxy.lan:65536", bad_port},
      {"http://proxy.lan:99999999999", bad_port},
      {"http://proxy.lan:-1", bad_port},
      {"http://proxy.lan:+80", bad_port},
      {"http://proxy.lan:", bad_port},
      {"http://[::1]x", bad_port},
      // A password with an unescaped "/" cuts the authority short: the rest
      // is taken for a port, and the message must not quote it.
      {"http://ana:top/secret@proxy.lan:3128", bad_port},
      {"ftp://proxy.lan:21",
       "esquema del proxy no admitido: ftp (se admiten http, https, socks4, socks4a, socks5, "
       "socks5h)"},
      {"ana:hunter2://proxy.lan", "esquema del proxy no admitido"},
      {"http://", "proxy sin nombre de servidor"},
      {"http://ana:pw@:3128", "proxy sin nombre de servidor"},
      {"http://[::1", "dirección IPv6 del proxy sin cerrar"},
      {"http://ana:bad%zzsecret@proxy.lan", "credenciales del proxy mal codificadas (escape % no válido)"},
      {"http://ana:trailing%4@proxy.lan", "credenciales del proxy mal codificadas (escape % no válido)"},
  };
  for (const auto& c : cases) {
    const auto got = parse_proxy_url(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().render(), c.message) << c.text;
    for (const char* secret : {"secret", "hunter2", "top"}) {
      EXPECT_EQ(got.error().render().find(secret), std::string::npos) << c.text;
    }
  }
}

TEST(ProxyAuthError, NamesTheProxyByHostAndPortWithItsOwnKind) {
  const auto without = proxy_auth_error(std::string("proxy.lan:3128"), false);
  EXPECT_EQ(without.kind(), ErrorKind::proxy_auth);
  EXPECT_EQ(without.render(), "el proxy proxy.lan:3128 pide usuario y contraseña");
  EXPECT_EQ(proxy_auth_error(std::string("proxy.lan:3128"), true).render(),
            "el proxy proxy.lan:3128 rechazó el usuario y la contraseña");
  EXPECT_EQ(proxy_auth_error(std::nullopt, false).render(), "el proxy pide usuario y contraseña");
}

}  // namespace
}  // namespace zu::detail
