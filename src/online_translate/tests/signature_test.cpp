// Expected digests were computed apart from this code, with `openssl dgst -md5` and
// `openssl dgst -sha256` over the joined texts written out in each case.
#include <gtest/gtest.h>

#include "online_translate/baidu.h"
#include "online_translate/digest.h"
#include "online_translate/youdao.h"

using namespace online_translate;

TEST(Signatures, BaiduSignsIdPictureDigestSaltFixedFieldsAndSecret) {
  const std::string picture_md5 = digest::md5_hex("abc");
  EXPECT_EQ(picture_md5, "900150983cd24fb0d6963f7d28e17f72");
  // md5("20240000000000001" "900150983cd24fb0d6963f7d28e17f72" "salt123" "APICUID" "mac" "SecretKey1234567890a")
  EXPECT_EQ(baidu_sign("20240000000000001", picture_md5, "salt123", "SecretKey1234567890a"),
            "1c5e6223ee49e1fe72220308e176a464");
}

TEST(Signatures, YoudaoSigningInputKeepsShortTextsWholeAndFoldsLongOnes) {
  struct Case {
    std::string q;
    std::string input;
  };
  const Case cases[] = {
      {"", ""},
      {"01234567890123456789", "01234567890123456789"},                      // 20: whole
      {"012345678901234567890", "012345678921" "1234567890"},                // 21: 10 + "21" + 10
      {std::string(1000, 'A') + "xyz", std::string(10, 'A') + "1003" + "AAAAAAAxyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(youdao_sign_input(c.q), c.input) << c.q.size();
  EXPECT_EQ(youdao_sign_input("012345678901234567890").size(), 22u);
}

TEST(Signatures, YoudaoSignsKeyInputSaltCurtimeAndSecret) {
  // sha256("yd-key" "iVBORw0KGg30AElFTkSuQm" "1a2b3" "1700000000" "yd-secret")
  EXPECT_EQ(youdao_sign("yd-key", "iVBORw0KGgMIDDLEPARTAElFTkSuQm", "1a2b3", "1700000000", "yd-secret"),
            "26941e4d7264b5b67e9dddb073f7e398d03db53c8a403ccdc453499bb307e3a2");
  // sha256("yd-key" "01234567890123456789" "salt" "1700000000" "yd-secret")
  EXPECT_EQ(youdao_sign("yd-key", "01234567890123456789", "salt", "1700000000", "yd-secret"),
            "90126bd4e81274e96875cc7a94ab7e051094c17962f909f097c29541447f105b");
}
