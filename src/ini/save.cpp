#include "ini/save.h"

#include <exception>
#include <initializer_list>
#include <string>

#include "app/log.h"
#include "app/paths.h"
#include "platform/text.h"

namespace ini {
namespace {

using platform::FileError;

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s.append(p);
    return s;
}

// A failure that surfaced as an exception, in the shape of a file failure.
FileError from_exception(const std::exception& e) { return FileError{0, e.what(), false}; }

template <class Op>
std::optional<FileError> guarded(Op&& op) {
    try {
        return op();
    } catch (const std::exception& e) {
        return from_exception(e);
    } catch (...) {
        return FileError{0, "unknown failure", false};
    }
}

}  // namespace

long long save_all(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files) {
    return save_all_guarded(target, config_dict, files, {}).count;
}

SaveReport save_all_guarded(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files,
                            const SaveGuards& guards) {
    SaveReport report;
    auto result = [&](long long count) {
        report.count = count;
        return report;
    };
    const std::string_view name = target.file_name;
    const std::string& w = target.working_copy;
    try {
        if (target.log_every_step) {
            app::log("开始保存游戏配置...");
            app::log(cat({name, " 路径: ", w}));
        }
        if (!files.exists(w)) {
            app::log(cat({"错误：找不到 ", name, " 文件：", w}));
            return result(0);
        }

        std::string bytes;
        auto failed = guarded([&] { return files.read(w, bytes); });
        if (!failed && !platform::is_valid_utf8(bytes))
            failed = FileError{0, "文件不是有效的 UTF-8 文本", false};
        if (failed) {
            app::log(cat({"读取 ", name, " 失败：", failed->text}));
            // A working copy that another program holds cannot even be
            // read: the caller is told so, as for a refused write.
            return result(failed->refused ? -1 : 0);
        }

        RewriteResult rewritten = rewrite_lines(bytes, config_dict);
        const std::string count = platform::decimal(rewritten.count);
        if (target.log_every_step) {
            app::log(cat({"成功读取 ", name, "，准备更新 ", count, " 个配置项"}));
        }

        if (guards.overwrite_changed_server_copy && files.exists(target.server_copy)) {
            // Compared with the working copy as it was: after the last save
            // the two were the same bytes. A server copy that cannot be read
            // is left to the mirror, which reports it.
            std::string server_bytes;
            const auto unreadable = guarded([&] { return files.read(target.server_copy, server_bytes); });
            if (!unreadable && server_bytes != bytes && !guards.overwrite_changed_server_copy()) {
                app::log(cat({"已取消保存 ", name, "：服务器目录中的文件保持不变"}));
                report.stopped = SaveReport::Stopped::cancelled;
                return result(0);
            }
        }
        bytes = {};
        if (guards.backup) {
            const app::BackupResult kept = guards.backup();
            if (kept.error) {
                app::log(cat({"备份 ", name, " 失败，未保存：", kept.error->text}));
                report.stopped = SaveReport::Stopped::backup_failed;
                report.backup_error = kept.error->text;
                return result(0);
            }
            if (!kept.folder.empty()) app::log(app::backup_log_line(kept));
        }
        if (target.log_every_step) app::log(cat({"尝试写入 ", name, "..."}));

        if (const auto e = guarded([&] { return files.write(w, rewritten.text); })) {
            app::log(cat({"写入 ", name, " 失败：", e->text}));
            if (target.log_every_step) app::log(cat({"错误类型: ", e->kind()}));
            return result(e->refused ? -1 : 0);
        }
        app::log(cat({"已更新 ", name, "：", count, " 个配置项"}));

        if (const auto e = files.create_directories(app::parent_path(target.server_copy))) {
            app::log(cat({"保存 ", name, " 失败：", e->text}));
            return result(0);
        }

        // The mirror is the working copy's bytes as just written.
        if (const auto e = guarded([&] { return files.write(target.server_copy, rewritten.text); })) {
            app::log(cat({"同步到服务器目录失败：", e->text}));
            report.mirror_error = e->text;
        } else
            app::log("已同步到服务器配置目录");
        return result(rewritten.count);
    } catch (const std::exception& e) {
        app::log(cat({"保存 ", name, " 失败：", e.what()}));
        return result(0);
    } catch (...) {
        app::log(cat({"保存 ", name, " 失败：", "unknown failure"}));
        return result(0);
    }
}

std::vector<app::BackupItem> backup_items(const SaveTarget& target) {
    const std::string name(target.file_name);
    return {{target.working_copy, name, false}, {target.server_copy, "WindowsServer\\" + name, true}};
}

}  // namespace ini
