#include "server/certificates.h"

#include <exception>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace server {
namespace {

// certutil says why in its standard output; its error output, when it
// writes one, comes first.
const std::string& reason(const platform::RunResult& r) { return r.err.empty() ? r.out : r.err; }

}  // namespace

void install_certs() {
    const app::AppPaths& paths = app::paths();
    if (!platform::path_exists(paths.amazon_root_ca) || !platform::path_exists(paths.r2m02)) {
        platform::show_error("错误",
                             "请先将证书文件放到 utils\\certs 文件夹中！\n"
                             "\n"
                             "需要以下文件：\n"
                             "- AmazonRootCA1.cer\n"
                             "- r2m02.cer");
        return;
    }
    struct Cert {
        const std::string& path;
        const char* name;
    };
    const Cert certs[] = {{paths.amazon_root_ca, "Amazon Root CA 1"},
                          {paths.r2m02, "Amazon RSA 2048 M02"}};
    try {
        // certutil runs with administrator rights: the system folder's own,
        // never one that a search by name would find in the tool's folder.
        const std::string certutil = platform::system_program("certutil.exe");
        for (const Cert& cert : certs) {
            const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", cert.path};
            platform::ProcessError error;
            const auto result =
                platform::run_to_completion(certutil, args, &error, platform::OutputCodePage::oem);
            if (!result) {
                platform::show_error("错误", "安装证书时出错: " + error.text);
                return;
            }
            if (result->exit_code == 0)
                app::log(std::string(cert.name) + " 证书安装成功");
            else
                app::log(std::string(cert.name) + " 安装失败: " + reason(*result));
        }
    } catch (const std::exception& e) {
        platform::show_error("错误", std::string("安装证书时出错: ") + e.what());
        return;
    }
    platform::show_info("成功", "证书安装完成！\n现在可以启动服务器了。");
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
                        "2. Amazon RSA 2048 M02 - AWS服务的证书\n"
                        "\n"
                        "安装方法：\n"
                        "\n"
                        "点击\"安装证书\"按钮，一键自动安装\n"
                        "\n"
                        "注意：需要管理员权限来安装证书。");
}

}  // namespace server
