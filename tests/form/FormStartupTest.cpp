// The start-up sequence, the error box and the activity log, on the
// recording fake window.

#include "FormFixture.h"

#include "form/EntryRoutine.h"
#include "form/ErrorBox.h"
#include "form/Logo.h"
#include "platform/Platform.h"
#include "support/JpegFile.h"

#include <jerror.h>
#include <jpeglib.h>

#include <regex>

namespace {

using C = Control;
using StartupFormTest = FormTest;

TEST_F(StartupFormTest, AMissingLogoStopsStartUpWithTheErrorBox) {
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    bool shown = false;
    EXPECT_EQ(EntryRoutine(view, paths(), [&shown](TForm1&) { shown = true; }), 0);
    EXPECT_FALSE(shown);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Cannot open file " + NativePath("UserLogo/default.jpg") + ".");
    EXPECT_EQ(view.boxes[0].title, "Lcdwall");
    EXPECT_EQ(view.boxes[0].icon, PanelHost::BoxIcon::Critical);
}

// The form is built directly here, without EntryRoutine, so the PanelError from the constructor
// reaches the test. An empty file has its own code because libjpeg finds no data at all before it
// can look for the start-of-image marker.
TEST_F(StartupFormTest, ALogoThatIsNoJpegStopsStartUp) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"a text file", "not a picture", JERR_NO_SOI},
        {"an empty file", "", JERR_INPUT_EMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeFile("UserLogo/default.jpg", c.bytes);
        try {
            TForm1 built(view, paths());
            // Reached only if the constructor did not throw. ADD_FAILURE does not leave the test,
            // so the other case still runs.
            ADD_FAILURE() << "the window was built";
        } catch (const PanelError& error) {
            EXPECT_EQ(std::string(error.what()), "JPEG error #" + std::to_string(c.code));
        }
    }
}

// Each file really holds 64 x 64 pixels and only its header is patched to claim more, so the test
// itself never has to make a huge picture. The claimed size alone must lead to the refusal.
TEST(Logo, APictureOutOfAllProportionIsRefusedCheaply) {
    struct Case {
        const char* what;
        int width, height;
        bool progressive;
        int code;
    };
    // 65000 a side is still under libjpeg's usual limit of 65500, so the first case depends on a
    // bound on the pixel count. 16000 x 16000 is 256 million pixels and is over that bound, 6000 x
    // 6000 is 36 million and is under it. The last one fails later, on memory: 36 million x 3
    // components x 2 bytes is 216 MB.
    const Case cases[] = {
        {"baseline claiming 65000 x 65000", 65000, 65000, false, JERR_IMAGE_TOO_BIG},
        {"progressive claiming 16000 x 16000", 16000, 16000, true, JERR_IMAGE_TOO_BIG},
        // Within the pixel bound, but its coefficients would need about
        // 200 MB: beyond the decoder's memory cap.
        {"progressive claiming 6000 x 6000", 6000, 6000, true, JERR_NO_BACKING_STORE},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh for each case, because the patch of the case before has changed the
        // header.
        WriteJpeg(dir.file("big.jpg"), 64, 64, {10, 20, 30}, c.progressive);
        PatchJpegSize(dir.file("big.jpg"), c.width, c.height);
        const LogoResult logo = LoadLogo(dir.file("big.jpg"), 153, 105);
        EXPECT_EQ(logo.error, "JPEG error #" + std::to_string(c.code));
        // LoadLogo returns its error instead of throwing, and a failed load must not hand over
        // part of a picture.
        EXPECT_TRUE(logo.picture.rgb.empty());
    }
    // A progressive picture of a sane size still decodes.
    WriteJpeg(dir.file("small.jpg"), 400, 300, {10, 20, 30}, true);
    // Guards the limits from the other side: being progressive must not be a reason for refusal.
    EXPECT_EQ(LoadLogo(dir.file("small.jpg"), 153, 105).error, "");
}

TEST_F(StartupFormTest, AFolderInPlaceOfTheLogoCannotBeOpened) {
    // The file has to go first, since a folder of the same name cannot be made beside it.
    std::filesystem::remove(folder.file("UserLogo/default.jpg"));
    folder.makeDirs("UserLogo/default.jpg");
    try {
        TForm1 built(view, paths());
        ADD_FAILURE() << "the window was built";
    } catch (const PanelError& error) {
        // The message must be the one for a missing file. On POSIX systems opening a folder for
        // reading can succeed and only the read fails, so a check of the open call alone would
        // lead to a different error.
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + NativePath("UserLogo/default.jpg"));
    }
}

TEST_F(StartupFormTest, TheMessageLoopRunsOnAWellBuiltForm) {
    bool shown = false;
    // The result is 0 here as well as after a failed start, so the callback, which takes the place
    // of the message loop, is what proves success.
    EXPECT_EQ(EntryRoutine(view, paths(), [&shown](TForm1&) { shown = true; }), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(view.boxes.empty());
}

TEST(ErrorBox, TitleAndText) {
    EXPECT_EQ(ErrorBoxTitle("/opt/lcdwall/lcdwall"), "Lcdwall");
    EXPECT_EQ(ErrorBoxTitle("C:\\Program Files\\LCDWALL.EXE"), "Lcdwall");
    EXPECT_EQ(ErrorBoxTitle("C:/Panel/lcd.wall.exe"), "Lcd.wall");
    EXPECT_EQ(ErrorBoxText("Cannot open file x"), "Cannot open file x.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

TEST_F(StartupFormTest, FindsItsFilesBesideTheProgramWhereverItStarts) {
    // Moves away from the program's folder first, so that relative paths cannot work by luck. The
    // working directory belongs to the whole process, and building the form is expected to set it.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    startForm();
    // The canonical form is compared because the temporary folder may be reached through a
    // symbolic link, which current_path resolves.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder.path()));
    ASSERT_TRUE(view.logo.has_value());
    EXPECT_GE(view.logo->width, 153);
    // Three bytes a pixel and no padding at the end of a row.
    EXPECT_EQ(view.logo->rgb.size(), static_cast<size_t>(view.logo->width) * view.logo->height * 3);
}

TEST_F(StartupFormTest, WithoutSettingsTheWindowIsEnglishAndTheLedPanelDisabled) {
    startForm();
    EXPECT_EQ(view.title, "LCD Wall Control");
    EXPECT_EQ(view.Caption(C::language_select), "Chinese");
    EXPECT_EQ(view.Caption(C::com_connect), "Open");
    EXPECT_EQ(view.Caption(C::com_lable), "Com select");
    EXPECT_EQ(view.Caption(C::Button11), "Switch All");

    const C panel[] = {C::Label9,
                       C::Label10,
                       C::Label11,
                       C::Label12,
                       C::Label13,
                       C::Label14,
                       C::Label17,
                       C::Label16,
                       C::Label18,
                       C::Label15,
                       C::Button13,
                       C::Button14,
                       C::Button15,
                       C::Button17,
                       C::Button16,
                       C::Button20,
                       C::Button19,
                       C::Button18,
                       C::TrackBar_Scaler_X_Pos,
                       C::TrackBar_Scaler_Y_Pos,
                       C::TrackBar_Scaler_Width,
                       C::TrackBar_Scaler_Height,
                       C::TrackBar_Cut_X_Pos,
                       C::TrackBar_Cut_Y_Pos,
                       C::TrackBar_Cut_Width,
                       C::Cut_Scaler_Height,
                       C::Button21,
                       C::Button27,
                       C::Button26,
                       C::Button25,
                       C::Button24,
                       C::Button23,
                       C::Button22,
                       C::Button28,
                       C::Scaler_X_Pos,
                       C::Scaler_Y_Pos,
                       C::Scaler_Width,
                       C::Scaler_Height,
                       C::Cut_X_Pos,
                       C::Cut_Y_Pos,
                       C::Cut_Width,
                       C::Cut_Height,
                       C::Button29,
                       C::Button30};
    ASSERT_EQ(std::size(panel), 44u);
    size_t disabled = 0;
    for (size_t i = 0; i < kControlCount; ++i) disabled += view.enabled[i] ? 0 : 1;
    EXPECT_EQ(disabled, 44u);  // these and nothing else
    for (C control : panel) EXPECT_FALSE(view.Enabled(control)) << ControlName(control);
    EXPECT_TRUE(view.Enabled(C::CheckBox1));
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(view.pauses.empty());
    // The Chinese title is the built-in one as well.
    click(C::language_select);
    EXPECT_EQ(view.title, "矩阵控制软件");
}

TEST_F(StartupFormTest, LogLinesCarryTheirTimeStamp) {
    TForm1& f = startForm();
    f.AppendLogLine("abc");
    f.AppendLogLine("");
    f.AppendLogLine("端口没连上！");
    ASSERT_EQ(view.log.size(), 3u);
    // Date 10, blank 1, time 8, blank 1: the stamp is 20 characters, which is why the first line
    // is cut at 20. The line logged with an empty text is the stamp alone and is matched whole,
    // including its closing blank.
    const std::regex stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $");
    EXPECT_TRUE(std::regex_match(view.log[0].substr(0, 20), stamp)) << view.log[0];
    EXPECT_EQ(view.LogText(0), "abc");
    EXPECT_TRUE(std::regex_match(view.log[1], stamp)) << view.log[1];
    EXPECT_EQ(view.LogText(2), "端口没连上！");
}

TEST(Logo, ALargePhotoIsDecodedNearTheDisplayedSize) {
    TempDir dir;
    WriteJpeg(dir.file("photo.jpg"), 2000, 1500, {200, 30, 30});
    const LogoResult logo = LoadLogo(dir.file("photo.jpg"), 153, 105);
    ASSERT_EQ(logo.error, "");
    // The decoder shrinks by an eighth: 2000 / 8 = 250 and 1500 / 8 = 187.5, rounded up to 188.
    // Both still cover the 153 x 105 asked for.
    EXPECT_EQ(logo.picture.width, 250);
    EXPECT_EQ(logo.picture.height, 188);
    // Row 94 of 188 and column 125 of 250, so the offset is (94 * 250 + 125) * 3 = 70875. The
    // tolerance of 6 allows for JPEG's lossy colour.
    const uint8_t* centre = &logo.picture.rgb[(94 * 250 + 125) * 3];
    EXPECT_NEAR(centre[0], 200, 6);
    EXPECT_NEAR(centre[1], 30, 6);
    EXPECT_NEAR(centre[2], 30, 6);

    // A small one is decoded whole.
    const LogoResult shipped = LoadLogo(LCDWALL_DEFAULT_LOGO, 153, 105);
    ASSERT_EQ(shipped.error, "");
    EXPECT_GE(shipped.picture.width, 153);
}

}  // namespace

namespace {

// An installed copy (the packages' marker beside the program) keeps the
// user's files in the user's own folder, which it makes, and reads the
// shipped logo beside the program until the user puts their own there.
TEST_F(StartupFormTest, AnInstalledCopyKeepsItsFilesInTheUsersFolder) {
    const std::string program = folder.path();  // the logo at UserLogo/default.jpg
    const std::string user = folder.file("home/config/lcdwall");
    // Without the marker the copy is portable: its files stay beside the program, there is no
    // second folder for defaults, and merely asking for the paths must not create the user's
    // folder.
    const AppPaths portable = CopyPaths("lcdwall", program, user);
    EXPECT_EQ(portable.programFolder, program);
    EXPECT_TRUE(portable.defaultsFolder.empty());
    EXPECT_FALSE(PathExists(user));

    // The marker counts by being there; its content is empty.
    folder.writeFile(kInstalledMarker, "");
    AppPaths installed = CopyPaths("lcdwall", program, user);
    EXPECT_EQ(installed.programFolder, user);
    EXPECT_EQ(installed.defaultsFolder, program);
    EXPECT_TRUE(PathExists(user));
    installed.ports = paths().ports;
    // The language chosen is saved in the user's folder and read back there.
    for (const uint8_t language : {1, 0}) {
        form = std::make_unique<TForm1>(view, installed);
        EXPECT_EQ(form->Language(), language);
        if (language == 1) click(C::language_select);
        form.reset();
    }
    EXPECT_TRUE(PathExists(user + "/ZKP_Cfg.ini"));
    EXPECT_FALSE(PathExists(folder.file("ZKP_Cfg.ini")));
    // The user's own logo comes first: a broken one stops start-up.
    folder.makeDirs("home/config/lcdwall/UserLogo");
    folder.writeFile("home/config/lcdwall/UserLogo/default.jpg", "not a picture");
    // A good logo still lies beside the program, so the error box shows that a broken logo of the
    // user's is not quietly replaced by the shipped one.
    EXPECT_EQ(EntryRoutine(view, installed, [](TForm1&) {}), 0);
    ASSERT_EQ(view.boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the code number open.
    EXPECT_EQ(view.boxes[0].text.rfind("JPEG error #", 0), 0u) << view.boxes[0].text;
}

// MakeFolders succeeds when the path exists afterwards, whether or not it had to make anything,
// and fails on an empty path or when a file stands where a folder is needed. The user's folder
// depends on the machine, so only its being absolute and not empty is checked.
TEST(UserFolders, FoldersAreMadeOnTheWayAndTheUsersFolderFollowsTheSystem) {
    TempDir folder;
    const std::string deep = folder.file("a/b/c");
    EXPECT_TRUE(MakeFolders(deep));
    EXPECT_TRUE(PathExists(deep));
    EXPECT_TRUE(MakeFolders(deep));  // there already
    folder.writeFile("file", "");
    EXPECT_FALSE(MakeFolders(folder.file("file/d")));  // a file in the way
    EXPECT_FALSE(MakeFolders(""));

    const std::string users = UserFilesFolder();
    EXPECT_FALSE(users.empty());
    EXPECT_TRUE(IsAbsolutePath(users)) << users;
}

}  // namespace
