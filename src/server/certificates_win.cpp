#include "server/certificates.h"

#include <charconv>
#include <exception>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace server {

namespace {

constexpr const char* AMAZON_ROOT_CA_URL = "https://www.amazontrust.com/repository/AmazonRootCA1.cer";
constexpr const char* R2M02_URL = "http://crt.r2m02.amazontrust.com/r2m02.cer";

struct Cert {
    const std::string& path;
    const char* name;
    bool installed = false;
};

std::string hex_code(unsigned long code) {
    char buf[16];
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

// The failed ones again, each through the system's elevation prompt. The
// output of an elevated program cannot be captured: its exit code is logged.
void install_elevated(const std::string& certutil, std::vector<Cert>& certs) {
    for (Cert& cert : certs) {
        if (cert.installed) continue;
        const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", cert.path};
        const auto code = platform::run_elevated(certutil, args);
        if (code.failed()) {
            // Declined or not started: asking again for the next file would
            // only repeat the prompt the user just answered.
            core::log(std::string(cert.name) + " 安装失败: " + code.error().text);
            return;
        }
        cert.installed = code.value() == 0;
        if (cert.installed)
            core::log(std::string(cert.name) + " 证书安装成功");
        else
            core::log(std::string(cert.name) + " 安装失败: 以管理员身份运行的 certutil 退出代码 " +
                     hex_code(code.value()));
    }
}

}  // namespace

void install_certs() {
    const core::AppPaths& paths = core::paths();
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
        return;
    }
    std::vector<Cert> certs{{paths.amazon_root_ca, "Amazon Root CA 1"},
                            {paths.r2m02, "Amazon RSA 2048 M02"}};
    std::string certutil;
    try {
        // certutil runs with administrator rights: the system folder's own,
        // never one that a search by name would find in the tool's folder.
        certutil = platform::system_program("certutil.exe");
        for (Cert& cert : certs) {
            const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", cert.path};
            const auto result = platform::run_to_completion(certutil, args, platform::OutputCodePage::oem);
            if (result.failed()) {
                platform::show_error("错误", "安装证书时出错: " + result.error().text);
                return;
            }
            cert.installed = result.value().exit_code == 0;
            if (cert.installed)
                core::log(std::string(cert.name) + " 证书安装成功");
            else
                core::log(std::string(cert.name) + " 安装失败: " + reason(result.value()));
        }
        if (!all_installed(certs) && !platform::is_elevated()) {
            if (!platform::ask_yes_no("警告", failed_list(certs) +
                                                  "\n\n写入系统的根证书需要管理员权限。"
                                                  "是否以管理员身份再次安装失败的证书？"))
                return;
            install_elevated(certutil, certs);
        } else if (!all_installed(certs)) {
            platform::show_warning("警告", failed_list(certs));
            return;
        }
    } catch (const std::exception& e) {
        platform::show_error("错误", std::string("安装证书时出错: ") + e.what());
        return;
    }
    if (all_installed(certs))
        platform::show_info("成功", "证书安装完成！\n现在可以启动服务器了。");
    else
        platform::show_warning("警告", failed_list(certs));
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
