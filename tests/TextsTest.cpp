// The catalogue of the texts the operator reads beside the captions.

#include "i18n/Texts.h"

#include <gtest/gtest.h>

namespace {

TEST(Texts, EveryEntryHasBothLanguagesAndOtherIndexesShowEnglish) {
    for (int name = 0; name <= static_cast<int>(Text::RouterFileUnwritable); ++name) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TextOf(static_cast<Text>(name), 0).empty());
        EXPECT_FALSE(TextOf(static_cast<Text>(name), 1).empty());
        EXPECT_EQ(TextOf(static_cast<Text>(name), 7), TextOf(static_cast<Text>(name), 1));
    }
}

TEST(Texts, FillsInItsPlacesAndNothingInWhatItFillsIn) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"not connected, the same in both", TextOf(Text::NotConnected, 1), "端口没连上！"},
        {"error box", TextOf(Text::CannotWriteFile, 0, "./ZKP_Cfg.ini"), "Unable to write to ./ZKP_Cfg.ini"},
        {"JPEG error", TextOf(Text::JpegError, 1, "53"), "JPEG error #53"},
        {"two places", TextOf(Text::PortCannotBeOpened, 1, "COM3", "no permission"),
         "COM3: cannot be opened, no permission"},
        {"Chinese", TextOf(Text::PortHeldByPanel, 0, "COM3 = /dev/ttyS2"), "COM3 = /dev/ttyS2：本程序已打开"},
        {"a port named like a place", TextOf(Text::PortClosed, 1, "%2 %1"), "%2 %1: closed"},
        {"a name server that does not answer", TextOf(Text::FailureNameServerSilent, 1),
         "the name server does not answer"},
        {"… in Chinese", TextOf(Text::FailureNameServerSilent, 0), "域名服务器没有应答"},
        {"a device removed while open",
         TextOf(Text::PortLost, 1, "COM3 = /dev/ttyUSB0", TextOf(Text::FailureGone, 1)),
         "COM3 = /dev/ttyUSB0: the device was removed"},
        {"… in Chinese", TextOf(Text::PortLost, 0, "COM3", TextOf(Text::FailureGone, 0)),
         "COM3：设备已被拔出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, c.expected);
    }
}

}  // namespace
