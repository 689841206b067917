/*
 * Adds two certificate files to the system's Root store by running certutil, first plainly and
 * then, for the ones that failed and if the user agrees, through the elevation prompt.
 * install_certs_then checks that both files exist and starts install_plain on a worker.
 * after_plain takes the resulting Pass on the interface thread, logs it, and either shows the
 * outcome or starts install_elevated, whose Pass goes to after_elevated. The certificate list
 * travels by value, so the worker and the interface thread share no mutable state. Once a pass has
 * started, the sequence ends in finish, which clears installing_ and calls done.
 */
#include "server/certificates.h"

#include <charconv>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/background.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace server {

namespace {

constexpr const char* AMAZON_ROOT_CA_URL = "https://www.amazontrust.com/repository/AmazonRootCA1.cer";
constexpr const char* R2M02_URL = "http://crt.r2m02.amazontrust.com/r2m02.cer";

// name points to a string literal, so copies of a Cert may cross threads freely. installed starts
// false and turns true only on exit code 0, so a file that was never tried counts as failed.
struct Cert {
    std::string path;
    const char* name;
    bool installed = false;
};

std::string hex_code(unsigned long code) {
    char buf[16];
    // to_chars writes neither a prefix nor a terminating zero, so the text ends at the returned
    // ptr. 1223 becomes "0x4c7".
    const auto end = std::to_chars(buf, buf + sizeof buf, code, 16).ptr;
    return "0x" + std::string(buf, end);
}

std::string failed_list(const std::vector<Cert>& certs) {
    std::string text = "以下证书安装失败：";
    for (const Cert& c : certs)
        if (!c.installed) text += std::string("\n- ") + c.name;
    text += "\n\n失败原因见日志。";
    return text;
}

bool all_installed(const std::vector<Cert>& certs) {
    for (const Cert& c : certs)
        if (!c.installed) return false;
    return true;
}

// certutil says why in its standard output; its error output, when it
// writes one, comes first.
const std::string& reason(const platform::RunResult& r) { return r.err.empty() ? r.out : r.err; }

// What one pass of certutil over the files did: the certificates as they
// stand and the lines for the log, in order. The passes run on a worker: the
// window answers while certutil or the elevation prompt takes its time.
struct Pass {
    std::vector<Cert> certs;
    // Each pass starts with no lines, so the second one does not log the first one's results
    // again.
    std::vector<std::string> lines;
};

// Each file in turn; a certutil that cannot be run ends the pass as its error.
platform::Result<Pass> install_plain(const std::string& certutil, Pass pass) {
    for (Cert& cert : pass.certs) {
        const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", cert.path};
        auto result = platform::run_to_completion(certutil, args, platform::OutputCodePage::oem);
        // The whole Pass is dropped here, lines of earlier files included: after_plain then shows
        // one error dialog and does not offer the elevated pass.
        if (result.failed()) return result.error();
        // The exit code alone decides; certutil's text is used only for the log line of a failure.
        cert.installed = result.value().exit_code == 0;
        pass.lines.push_back(cert.installed ? std::string(cert.name) + " 证书安装成功"
                                            : std::string(cert.name) + " 安装失败: " + reason(result.value()));
    }
    return pass;
}

// The failed ones again, each through the system's elevation prompt. The
// output of an elevated program cannot be captured: its exit code is logged.
Pass install_elevated(const std::string& certutil, Pass pass) {
    for (Cert& cert : pass.certs) {
        // Each run_elevated call may prompt, so a certificate that went in during the plain pass
        // must not cause another one.
        if (cert.installed) continue;
        const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", cert.path};
        const auto code = platform::run_elevated(certutil, args);
        if (code.failed()) {
            // Declined or not started: asking again for the next file would
            // only repeat the prompt the user just answered.
            pass.lines.push_back(std::string(cert.name) + " 安装失败: " + code.error().text);
            // This certificate and those after it keep installed == false, so the closing warning
            // names them all, though only this one gets a log line.
            break;
        }
        cert.installed = code.value() == 0;
        pass.lines.push_back(cert.installed ? std::string(cert.name) + " 证书安装成功"
                                            : std::string(cert.name) + " 安装失败: 以管理员身份运行的 certutil 退出代码 " +
                                                  hex_code(code.value()));
    }
    return pass;
}

void log_lines(const core::Log& log, const Pass& pass) {
    for (const auto& line : pass.lines) log(line);
}

void show_outcome(const std::vector<Cert>& certs) {
    if (all_installed(certs))
        platform::show_info("成功", "证书安装完成！\n现在可以启动服务器了。");
    else
        platform::show_warning("警告", failed_list(certs));
}

// A declined prompt does not arrive as a failed pass: install_elevated returns it as an ordinary
// Pass with a log line, which ends in the warning of show_outcome.
void after_elevated(const core::Log& log, platform::Result<Pass> pass, const std::function<void()>& finish) {
    if (pass.failed()) {
        platform::show_error("错误", "安装证书时出错: " + pass.error().text);
    } else {
        log_lines(log, pass.value());
        show_outcome(pass.value().certs);
    }
    finish();
}

// Each branch that stops here must call finish itself. The one that goes on to the elevated pass
// hands finish to that pass's callback instead, and installing_ stays true meanwhile.
void after_plain(const core::Log& log, const std::string& certutil, platform::Result<Pass> pass,
                 const std::function<void()>& finish) {
    if (pass.failed()) {
        platform::show_error("错误", "安装证书时出错: " + pass.error().text);
        finish();
        return;
    }
    log_lines(log, pass.value());
    std::vector<Cert> certs = pass.value().certs;
    if (all_installed(certs)) {
        show_outcome(certs);
        finish();
        return;
    }
    // The failed run already had administrator rights, so a second one through the prompt would
    // gain nothing.
    if (platform::is_elevated()) {
        platform::show_warning("警告", failed_list(certs));
        finish();
        return;
    }
    if (!platform::ask_yes_no("警告", failed_list(certs) +
                                          "\n\n写入系统的根证书需要管理员权限。"
                                          "是否以管理员身份再次安装失败的证书？")) {
        finish();
        return;
    }
    // The worker gets its own copy of the list with the installed flags as the plain pass left
    // them, which is how install_elevated knows what to skip.
    platform::run_in_background<Pass>(
        [certutil, certs] { return platform::Result<Pass>(install_elevated(certutil, Pass{certs, {}})); },
        [log, finish](platform::Result<Pass> r) {
            try {
                after_elevated(log, std::move(r), finish);
            } catch (...) {
                // Without finish here, an exception would leave installing_ true and every later
                // click would only be told to wait. If finish had already run, this second call
                // does nothing.
                platform::log_caught("安装证书");
                finish();
            }
        });
}

}  // namespace

void Certificates::install_certs() { install_certs_then({}); }

void Certificates::install_certs_then(std::function<void()> done) {
    // Once, whichever way the sequence ends; nothing once the tool's window
    // has gone.
    auto finish = [this, life = std::weak_ptr<int>(life_), done, once = std::make_shared<bool>(false)] {
        // The flag is shared through a pointer because finish is copied into several callbacks; a
        // plain bool would let each copy run once. life is tested before any member is touched,
        // since this may be dangling by then.
        if (std::exchange(*once, true) || life.expired()) return;
        // Cleared before done runs, so that done may itself start another install.
        installing_ = false;
        if (done) done();
    };
    if (installing_) {
        log_("正在安装证书，请稍候");
        // done is called directly: finish would clear installing_ while the other install is still
        // running.
        if (done) done();
        return;
    }
    const core::AppPaths& paths = paths_;
    // Both files are required before anything starts; one alone is not installed.
    if (!platform::path_exists(paths.amazon_root_ca) || !platform::path_exists(paths.r2m02)) {
        platform::show_error("错误",
                             std::string("请先将证书文件放到 utils\\certs 文件夹中！\n"
                                         "\n"
                                         "需要以下文件：\n"
                                         "- AmazonRootCA1.cer\n"
                                         "  下载地址：") +
                                 AMAZON_ROOT_CA_URL +
                                 "\n"
                                 "- r2m02.cer\n"
                                 "  下载地址：" +
                                 R2M02_URL);
        if (done) done();
        return;
    }
    // certutil runs with administrator rights: the system folder's own,
    // never one that a search by name would find in the tool's folder.
    const std::string certutil = platform::system_program("certutil.exe");
    // The paths are copied here, so the worker never reads paths_.
    const std::vector<Cert> certs{{paths.amazon_root_ca, "Amazon Root CA 1"}, {paths.r2m02, "Amazon RSA 2048 M02"}};
    // Set before the worker starts and cleared in finish, both on the interface thread, so the
    // flag needs no lock.
    installing_ = true;
    platform::run_in_background<Pass>([certutil, certs] { return install_plain(certutil, Pass{certs, {}}); },
                                      [log = log_, certutil, finish](platform::Result<Pass> r) {
                                          try {
                                              after_plain(log, certutil, std::move(r), finish);
                                          } catch (...) {
                                              platform::log_caught("安装证书");
                                              // finish is the only part of this callback that
                                              // refers to the Certificates object; the log and
                                              // certutil's path are copies.
                                              finish();
                                          }
                                      });
}

void show_cert_help() {
    platform::show_info("帮助 - 证书说明",
                        "为什么安装MOD需要安装证书？\n"
                        "\n"
                        "ASA服务器使用Amazon AWS云服务来验证和下载MOD。\n"
                        "\n"
                        "如果系统中没有正确的根证书，服务器将无法连接到AWS服务来获取MOD信息，导致以下错误：\n"
                        "- Error querying server mods: ApiError Failed(serverUnreachable)\n"
                        "\n"
                        "需要安装的证书：\n"
                        "1. Amazon Root CA 1 - Amazon的根证书\n"
                        "   下载地址：" +
                            std::string(AMAZON_ROOT_CA_URL) +
                            "\n"
                            "2. Amazon RSA 2048 M02 - AWS服务的证书\n"
                            "   下载地址：" +
                            R2M02_URL +
                            "\n"
                            "\n"
                            "安装方法：\n"
                            "\n"
                            "下载上面两个文件，放到 utils\\certs 文件夹中，然后点击\"安装证书\"按钮，一键自动安装\n"
                            "\n"
                            "注意：需要管理员权限来安装证书；没有时会提示以管理员身份安装。");
}

}  // namespace server
