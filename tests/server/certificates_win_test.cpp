#include "server/certificates.h"

#include <atomic>
#include <optional>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server_test_env.h"

namespace {

using namespace quorvane_test;
using platform::DialogKind;

// One fixed text that names both files, expected even when only one of them is missing.
const Dialog MISSING{DialogKind::error, "错误",
                     "请先将证书文件放到 utils\\certs 文件夹中！\n\n需要以下文件：\n"
                     "- AmazonRootCA1.cer\n  下载地址：https://www.amazontrust.com/repository/AmazonRootCA1.cer\n"
                     "- r2m02.cer\n  下载地址：http://crt.r2m02.amazontrust.com/r2m02.cer"};
const Dialog DONE{DialogKind::info, "成功", "证书安装完成！\n现在可以启动服务器了。"};

// The warning on its own is what an elevated process shows. Without elevation OFFER is appended
// and the dialog becomes a yes/no question, so the tests build both forms from these two pieces.
const std::string BOTH_FAILED = "以下证书安装失败：\n- Amazon Root CA 1\n- Amazon RSA 2048 M02\n\n失败原因见日志。";
const std::string OFFER = "\n\n写入系统的根证书需要管理员权限。是否以管理员身份再次安装失败的证书？";

class Certificates : public ServerTestEnv {
protected:
    // The base goes first because the handler set here records into its state. GTEST_SKIP returns
    // from this function, so after a skip neither the rights override nor the handler is set, but
    // TearDown still runs.
    void SetUp() override {
        ServerTestEnv::SetUp();
        if (!certutil.active()) GTEST_SKIP() << "stand-ins replace system programs only under Wine";
        // As the tool usually runs: without administrator rights.
        platform::set_elevated_for_test(false);
        platform::set_dialog_handler(
            [this](platform::DialogKind kind, const std::string& title, const std::string& text) {
                dialogs.push_back({kind, title, text});
                // Read at the moment a dialog is shown, so a test can set the answer at any time
                // before install(). Dialogs with a single button get the same value.
                return answer;
            });
    }
    void TearDown() override {
        // Drops the override, which would otherwise outlive the fixture and reach later tests in
        // the same process.
        platform::set_elevated_for_test(std::nullopt);
        ServerTestEnv::TearDown();
    }
    void place(const std::string& path) {
        make_dirs(w(paths().cert_dir));
        HANDLE h = CreateFileW(w(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    void place_both() {
        place(paths().amazon_root_ca);
        place(paths().r2m02);
    }
    // Reads the records afresh at each call. They pile up over the whole test, so a test with
    // several installs has to subtract the runs it has already seen.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : read_records(records.path(), "certutil")) out.push_back(r.argv);
        return out;
    }
    // The handler, and the event loop until its last dialog is closed.
    void install() {
        bool finished = false;
        certificates.install_certs_then([&] { finished = true; });
        // The completion arrives through the event loop, so without pumping the flag would stay
        // false. The limit turns a hang into a failure, which ends this helper but not the test
        // that called it.
        ASSERT_TRUE(platform::pump_until([&] { return finished; }, std::chrono::seconds(60)));
    }
    // The expected argument lists of a plain install: the root certificate first, and the program
    // by its bare name. The elevated runs differ in that first element.
    std::vector<std::vector<std::string>> both_runs() const {
        return {{"certutil", "-addstore", "-f", "Root", paths().amazon_root_ca},
                {"certutil", "-addstore", "-f", "Root", paths().r2m02}};
    }

    SystemStandIn certutil{"certutil.exe"};
    bool answer = false;  // to the offer of administrator rights
    server::Certificates certificates{paths(), logger};  // one install at a time, as in the tool
};

TEST_F(Certificates, AMissingFileGivesTheFiveLineErrorAndRunsNothing) {
    install();
    EXPECT_EQ(dialogs, std::vector<Dialog>{MISSING});
    // With one of the two files in place the error must be the same, and still nothing may run:
    // the check covers both files before the first certutil starts.
    place(paths().amazon_root_ca);
    install();
    EXPECT_EQ(dialogs, (std::vector<Dialog>{MISSING, MISSING}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(runs().empty());
}

TEST_F(Certificates, WithoutRightsBothFailWithTheUtilitysErrorTextAndAdministratorRightsAreOffered) {
    place_both();
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");
    ScopedEnv err("QUORVANE_CERTUTIL_STDERR", certutil_denied_text());
    // Standard output has text as well, but the expected lines hold only the text from standard
    // error. That stream wins when both have something to say.
    ScopedEnv out("QUORVANE_CERTUTIL_STDOUT", "Root \"Trusted Root Certification Authorities\"\n");
    install();
    EXPECT_EQ(log, (std::vector<std::string>{"Amazon Root CA 1 安装失败: " + certutil_denied_text(),
                                             "Amazon RSA 2048 M02 安装失败: " + certutil_denied_text()}))
        << "ACP " << GetACP();
    // Declined: no "成功", nothing more is run.
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::yes_no, "警告", BOTH_FAILED + OFFER}}));
    EXPECT_EQ(runs(), both_runs());
}

TEST_F(Certificates, TheReasonOnStandardOutputIsLoggedInTheOemCodePage) {
    // The real certutil writes its failure to standard output only.
    place_both();
    platform::set_elevated_for_test(true);
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");
    // Standard error stays empty here, so the reason has to be taken from standard output.
    ScopedEnv out("QUORVANE_CERTUTIL_STDOUT", certutil_denied_text());
    install();
    EXPECT_EQ(log, (std::vector<std::string>{"Amazon Root CA 1 安装失败: " + certutil_denied_text(),
                                             "Amazon RSA 2048 M02 安装失败: " + certutil_denied_text()}))
        << "ACP " << GetACP() << " OEM " << GetOEMCP();
    // Elevated already: a warning, no offer.
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::warning, "警告", BOTH_FAILED}}));
}

TEST_F(Certificates, BytesTheCodePageDoesNotHoldAndNulsLeaveAUsableLine) {
    place_both();
    platform::set_elevated_for_test(true);
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "1");
    // "CertUtil:", NUL, a lead byte with a trail it cannot take, a lone lead byte at the end.
    ScopedEnv out("QUORVANE_CERTUTIL_STDOUT_HEX", "436572745574696c3a00e9ff2081");
    install();
    ASSERT_EQ(log.size(), 2u);
    // Only the start is pinned, because what the odd bytes turn into depends on the machine's code
    // page. The checks below ask that the whole line is valid UTF-8 and holds no NUL.
    const std::string prefix = "Amazon Root CA 1 安装失败: CertUtil:";
    EXPECT_EQ(log[0].rfind(prefix, 0), 0u) << log[0];
    EXPECT_TRUE(platform::is_valid_utf8(log[0]));
    EXPECT_EQ(log[0].find('\0'), std::string::npos);
}

TEST_F(Certificates, AcceptedAdministratorRightsRunTheFailedOnesAgainAndLogTheirExitCodes) {
    struct Case {
        const char* what;
        const char* elevated_code;
        std::vector<std::string> elevated_lines;
        Dialog last;
    };
    // The exit code -2147024891 written as an unsigned 32-bit number: 4294967296 - 2147024891 =
    // 2147942405 = 0x80070005.
    const std::string denied = "以管理员身份运行的 certutil 退出代码 0x80070005";
    const Case cases[] = {
        {"both succeed elevated", "0",
         {"Amazon Root CA 1 证书安装成功", "Amazon RSA 2048 M02 证书安装成功"}, DONE},
        {"both fail elevated too", "-2147024891",
         {"Amazon Root CA 1 安装失败: " + denied, "Amazon RSA 2048 M02 安装失败: " + denied},
         {DialogKind::warning, "警告", BOTH_FAILED}},
    };
    place_both();
    answer = true;
    for (const auto& c : cases) {
        // Runs of the previous case are still in the records. The first case starts at 0 and the
        // second at 4.
        const std::size_t earlier = runs().size();
        log.clear();
        dialogs.clear();
        ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");
        // The limit counts runs since the test began, so it moves with the case. In the first case
        // runs 1 and 2 fail and runs 3 and 4 get the later code; in the second the limit is 6, so
        // 5 and 6 fail and 7 and 8 get it.
        ScopedEnv fail_runs("QUORVANE_CERTUTIL_FAIL_RUNS", std::to_string(earlier + 2));
        ScopedEnv later("QUORVANE_CERTUTIL_LATER_CODE", c.elevated_code);
        install();
        // The plain runs fail without any output, so their lines end right after the colon and
        // blank. The lines of the elevated runs name an exit code instead of a reason text.
        std::vector<std::string> expected{"Amazon Root CA 1 安装失败: ", "Amazon RSA 2048 M02 安装失败: "};
        expected.insert(expected.end(), c.elevated_lines.begin(), c.elevated_lines.end());
        EXPECT_EQ(log, expected) << c.what;
        EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::yes_no, "警告", BOTH_FAILED + OFFER}, c.last}))
            << c.what;
        // Both files again, through the shell, which names the program by its path.
        auto twice = both_runs();
        for (auto run : both_runs()) {
            run[0] = platform::system_program("certutil.exe");
            twice.push_back(run);
        }
        const auto all = runs();
        // Two plain runs and two elevated ones in each case. This has to hold before the iterators
        // below step over the earlier runs.
        ASSERT_EQ(all.size(), earlier + 4) << c.what;
        EXPECT_EQ(std::vector<std::vector<std::string>>(all.begin() + static_cast<long>(earlier), all.end()),
                  twice)
            << c.what;
    }
}

TEST_F(Certificates, BothSucceedAndAgainOnTheNextPress) {
    place_both();
    install();
    // The second press runs certutil for both files again: an earlier success is not remembered,
    // and a finished install leaves the way free for the next. Two presses with two files make
    // four runs.
    install();
    const std::vector<std::string> once{"Amazon Root CA 1 证书安装成功", "Amazon RSA 2048 M02 证书安装成功"};
    EXPECT_EQ(log, (std::vector<std::string>{once[0], once[1], once[0], once[1]}));
    EXPECT_EQ(dialogs, (std::vector<Dialog>{DONE, DONE}));
    EXPECT_EQ(runs().size(), 4u);
}

TEST_F(Certificates, OneFailsWithEmptyErrorOutputAndTheOtherIsStillInstalled) {
    place_both();
    // Makes only the run for the matching file fail. The second certificate must still be
    // installed after it, and the dialog must list just the one that failed.
    ScopedEnv fail_for("QUORVANE_CERTUTIL_FAIL_FOR", "AmazonRootCA1");
    ScopedEnv fail_code("QUORVANE_CERTUTIL_FAIL_CODE", "2");
    install();
    EXPECT_EQ(log, (std::vector<std::string>{"Amazon Root CA 1 安装失败: ",
                                             "Amazon RSA 2048 M02 证书安装成功"}));
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::yes_no, "警告",
                                             "以下证书安装失败：\n- Amazon Root CA 1\n\n失败原因见日志。" + OFFER}}));
}

TEST_F(Certificates, MegabytesOnBothOutputsAreReadToTheEnd) {
    place_both();
    const std::size_t bytes = 4 * 1024 * 1024;
    ScopedEnv flood("QUORVANE_CERTUTIL_FLOOD_BYTES", std::to_string(bytes));
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "1");
    install();
    ASSERT_EQ(log.size(), 2u);
    const std::string prefix = "Amazon Root CA 1 安装失败: ";
    ASSERT_EQ(log[0].rfind(prefix, 0), 0u);
    // One byte in 64 is a CR that goes away: 4194304 - 65536 = 4128768 bytes after the prefix.
    // That is the text of one stream, so the other is not added to the line.
    EXPECT_EQ(log[0].size(), prefix.size() + bytes - bytes / 64) << "every CR LF became LF";
    EXPECT_EQ(log[0].find_first_not_of("e\n", prefix.size()), std::string::npos);
    EXPECT_EQ(dialogs, (std::vector<Dialog>{{DialogKind::yes_no, "警告", BOTH_FAILED + OFFER}}));
}

TEST_F(Certificates, TheSystemFoldersUtilityRunsNotOneInTheCurrentFolder) {
    place_both();
    TempDir cwd;
    // Puts another program under certutil's name in the folder that is about to become current. It
    // would leave an argv_echo record if it were picked up.
    ASSERT_TRUE(install_helper("argv_echo.exe", cwd / "certutil.exe"));
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring old(n, L'\0');
    // The first call returned the length with the terminating NUL, this one returns it without, so
    // the resize trims the string to the path itself.
    old.resize(GetCurrentDirectoryW(n, old.data()));
    ASSERT_TRUE(SetCurrentDirectoryW(w(cwd.path()).c_str()));
    install();
    // Goes back before the temporary folder is removed, since Windows does not delete a folder
    // that is a process's current directory.
    SetCurrentDirectoryW(old.c_str());
    EXPECT_TRUE(read_records(records.path(), "argv_echo").empty());
    EXPECT_EQ(runs(), both_runs());
}

TEST_F(Certificates, AUtilityThatCannotBeRunEndsTheSequenceWithTheErrorDialog) {
    place_both();
    // With the program gone the start itself fails, which is handled apart from a failing exit
    // code: one error dialog, no log line for a certificate and no try with the second file.
    ASSERT_TRUE(certutil.remove());
    install();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, DialogKind::error);
    EXPECT_EQ(dialogs[0].title, "错误");
    EXPECT_EQ(dialogs[0].text, "安装证书时出错: " + platform::error_text(2));
    EXPECT_TRUE(log.empty());
}

TEST_F(Certificates, APressWhileAnInstallRunsIsRefusedWithALine) {
    place_both();
    bool first = false, second = false;
    certificates.install_certs_then([&] { first = true; });
    // The first runs on its worker until the loop turns: this one comes meanwhile.
    certificates.install_certs_then([&] { second = true; });
    // No loop has turned yet, so a refused press must call its callback before it returns.
    // Otherwise a caller waiting for it would depend on the first install.
    EXPECT_TRUE(second);
    EXPECT_EQ(log, std::vector<std::string>{"正在安装证书，请稍候"});
    ASSERT_TRUE(platform::pump_until([&] { return first; }, std::chrono::seconds(60)));
    EXPECT_EQ(runs(), both_runs()) << "certutil ran once for each file";
    EXPECT_EQ(dialogs, std::vector<Dialog>{DONE});
}

TEST_F(Certificates, TheWindowAnswersWhileCertutilAndTheElevatedCertutilRun) {
    struct Case {
        const char* what;
        bool elevated;  // held is the run through the elevation prompt
    };
    const Case cases[] = {{"certutil", false}, {"certutil through the elevation prompt", true}};
    place_both();
    // The window belongs to this thread, so a message sent from another thread is answered only
    // when this one handles messages. If the install blocked the thread, the message would go
    // unanswered.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    for (const auto& c : cases) {
        // The process id keeps test processes running side by side apart, and the suffix keeps the
        // two cases apart.
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + (c.elevated ? L"-elevated" : L"-plain");
        const std::wstring started_name = L"quorvane-certutil-started-" + tag;
        const std::wstring hold_name = L"quorvane-certutil-hold-" + tag;
        // Both events are manual-reset and start unset. Once hold is set it stays set, so the
        // second certutil run of the same case passes straight through.
        HANDLE started = CreateEventW(nullptr, TRUE, FALSE, started_name.c_str());
        HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, hold_name.c_str());
        ASSERT_TRUE(started && hold);
        // Optionals let a variable be set in the middle of an iteration, from the dialog handler
        // if need be, and still be undone when the iteration ends.
        std::optional<ScopedEnv> started_env, hold_env, code, fail_runs;
        const auto held_from_here = [&] {
            started_env.emplace("QUORVANE_CERTUTIL_STARTED_EVENT", u(started_name));
            hold_env.emplace("QUORVANE_CERTUTIL_HOLD_EVENT", u(hold_name));
        };
        if (c.elevated) {
            // Both plain runs fail at once; the elevated ones are held.
            code.emplace("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");
            fail_runs.emplace("QUORVANE_CERTUTIL_FAIL_RUNS", std::to_string(runs().size() + 2));
        } else {
            held_from_here();
        }
        platform::set_dialog_handler([&](platform::DialogKind kind, const std::string&, const std::string&) {
            // The question comes after both plain runs and before the elevated ones, so setting
            // the variables here holds only the latter. Returning true accepts the offer.
            if (kind == DialogKind::yes_no) held_from_here();
            return true;
        });

        // From another thread, as another program would: a message the
        // window must answer while the stand-in is still held.
        std::atomic<bool> answered{false};
        bool answered_while_held = false;
        std::thread other([&] {
            if (WaitForSingleObject(started, 60000) == WAIT_OBJECT_0) {
                DWORD_PTR result = 0;
                const bool answer =
                    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) != 0;
                answered_while_held = answer && WaitForSingleObject(hold, 0) == WAIT_TIMEOUT;
            }
            // Without an answer, let the stand-in go so the test ends.
            SetEvent(hold);
            answered = true;
        });
        bool finished = false;
        certificates.install_certs_then([&] { finished = true; });
        EXPECT_TRUE(platform::pump_until([&] { return answered.load(); }, std::chrono::seconds(120))) << c.what;
        // The join comes before answered_while_held is read, as that is a plain bool written by
        // the other thread.
        other.join();
        EXPECT_TRUE(answered_while_held) << c.what;
        EXPECT_TRUE(platform::pump_until([&] { return finished; }, std::chrono::seconds(60))) << c.what;
        CloseHandle(started);
        CloseHandle(hold);
    }
    DestroyWindow(window);
}

TEST(CertificateHelp, ShowsTheHelpWithWhereToGetTheFiles) {
    std::vector<Dialog> dialogs;
    // There is no fixture here, so the test sets its own handler and puts the previous one back.
    // The handler refers to a local vector and must not stay behind.
    auto old = platform::set_dialog_handler(
        [&](platform::DialogKind k, const std::string& t, const std::string& x) {
            dialogs.push_back({k, t, x});
            return true;
        });
    server::show_cert_help();
    platform::set_dialog_handler(old);
    const std::string lines[] = {
        "为什么安装MOD需要安装证书？",
        "",
        "ASA服务器使用Amazon AWS云服务来验证和下载MOD。",
        "",
        "如果系统中没有正确的根证书，服务器将无法连接到AWS服务来获取MOD信息，导致以下错误：",
        "- Error querying server mods: ApiError Failed(serverUnreachable)",
        "",
        "需要安装的证书：",
        "1. Amazon Root CA 1 - Amazon的根证书",
        "   下载地址：https://www.amazontrust.com/repository/AmazonRootCA1.cer",
        "2. Amazon RSA 2048 M02 - AWS服务的证书",
        "   下载地址：http://crt.r2m02.amazontrust.com/r2m02.cer",
        "",
        "安装方法：",
        "",
        "下载上面两个文件，放到 utils\\certs 文件夹中，然后点击\"安装证书\"按钮，一键自动安装",
        "",
        "注意：需要管理员权限来安装证书；没有时会提示以管理员身份安装。",
    };
    std::string text = lines[0];
    // The line breaks go between the lines, so the text does not end with one, and the empty
    // entries become blank lines.
    for (std::size_t i = 1; i < std::size(lines); ++i) text += "\n" + lines[i];
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], (Dialog{DialogKind::info, "帮助 - 证书说明", text}));
}

}  // namespace
