#include "ini/save.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "platform/text.h"

namespace ini {
namespace {

using platform::Error;
using platform::Result;

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s.append(p);
    return s;
}

// A failure that surfaced as an exception, in the shape of a file failure.
Error from_exception(const std::exception& e) { return Error{0, e.what(), false}; }

template <class Op>
auto guarded(Op&& op) -> decltype(op()) {
    try {
        return op();
    } catch (const std::exception& e) {
        return from_exception(e);
    } catch (...) {
        return Error{0, "unknown failure", false};
    }
}

// The save failed; refused tells the caller another program holds the
// working copy or access to it was denied.
SaveResult failure(Error e, bool refused) {
    e.refused = refused;
    return e;
}

}  // namespace

SaveResult save_all(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files,
                    const std::vector<std::string>& may_add) {
    return save_all_guarded(target, config_dict, files, {}, may_add).result;
}

SaveReport save_all_guarded(const SaveTarget& target, const ConfigDict& config_dict, const SaveFiles& files,
                            const SaveGuards& guards, const std::vector<std::string>& may_add) {
    SaveReport report;
    auto result = [&](SaveResult r) {
        report.result = std::move(r);
        return std::move(report);
    };
    const std::string_view name = target.file_name;
    const std::string& w = target.working_copy;
    try {
        if (target.log_every_step) {
            files.log("开始保存游戏配置...");
            files.log(cat({name, " 路径: ", w}));
        }
        if (!files.exists(w)) {
            files.log(cat({"错误：找不到 ", name, " 文件：", w}));
            return result(failure(Error{2, "找不到文件：" + w, false}, false));
        }

        Result<std::string> read = guarded([&] { return files.read(w); });
        if (read.ok() && !platform::is_valid_utf8(read.value()))
            read = Error{0, "文件不是有效的 UTF-8 文本", false};
        if (read.failed()) {
            files.log(cat({"读取 ", name, " 失败：", read.error().text}));
            // A working copy that another program holds cannot even be
            // read: the caller is told so, as for a refused write. Nothing
            // holds a folder or a file we may not read.
            return result(failure(read.error(), read.error().held()));
        }

        RewriteResult rewritten = rewrite_lines(read.value(), config_dict, {target.section, may_add});
        const std::string count = platform::decimal(rewritten.count);
        if (target.log_every_step) files.log(cat({"成功读取 ", name, "，准备更新 ", count, " 个配置项"}));

        // Read once, for the question and the backup alike.
        Result<std::string> server_bytes = Error{};
        if ((guards.overwrite_changed_server_copy || guards.backup) && files.exists(target.server_copy))
            server_bytes = guarded([&] { return files.read(target.server_copy); });
        if (guards.overwrite_changed_server_copy) {
            // Compared with the working copy as it was: after the last save
            // the two were the same bytes. A server copy that cannot be read
            // is left to the mirror, which reports it.
            if (server_bytes.ok() && server_bytes.value() != read.value() && !guards.overwrite_changed_server_copy()) {
                files.log(cat({"已取消保存 ", name, "：服务器目录中的文件保持不变"}));
                report.stopped = SaveReport::Stopped::cancelled;
                return result(Error{1223, "已取消", false});  // ERROR_CANCELLED
            }
        }
        if (guards.backup) {
            ReadCopies copies{read.value(), std::nullopt};
            if (server_bytes.ok()) copies.server_copy = server_bytes.value();
            const core::BackupResult kept = guards.backup(copies);
            if (kept.failed()) {
                files.log(cat({"备份 ", name, " 失败，未保存：", kept.error().text}));
                report.stopped = SaveReport::Stopped::backup_failed;
                return result(kept.error());
            }
            if (!kept.value().folder.empty()) files.log(core::backup_log_line(kept.value()));
        }
        read = std::string();
        server_bytes = Error{};
        if (target.log_every_step) files.log(cat({"尝试写入 ", name, "..."}));

        if (const auto written = guarded([&] { return files.write(w, rewritten.text); }); written.failed()) {
            const Error& e = written.error();
            files.log(cat({"写入 ", name, " 失败：", e.text}));
            if (target.log_every_step) files.log(cat({"错误类型: ", e.kind()}));
            return result(failure(e, e.refused));
        }
        if (rewritten.added > 0)
            files.log(cat({"已更新 ", name, "：", count, " 个配置项，新增 ", platform::decimal(rewritten.added), " 个"}));
        else
            files.log(cat({"已更新 ", name, "：", count, " 个配置项"}));

        // From here on the working copy is saved whatever happens to the
        // server copy; the caller says so, and why the server copy is not.
        Result<void> mirrored = files.create_directories(core::parent_path(target.server_copy));
        // The mirror is the working copy's bytes as just written.
        if (mirrored.ok()) mirrored = guarded([&] { return files.write(target.server_copy, rewritten.text); });
        if (mirrored.failed())
            files.log(cat({"同步到服务器目录失败：", mirrored.error().text}));
        else
            files.log("已同步到服务器配置目录");
        return result(Saved{rewritten.count, std::move(mirrored), rewritten.added});
    } catch (const std::exception& e) {
        files.log(cat({"保存 ", name, " 失败：", e.what()}));
        return result(failure(from_exception(e), false));
    } catch (...) {
        files.log(cat({"保存 ", name, " 失败：", "unknown failure"}));
        return result(failure(Error{0, "unknown failure", false}, false));
    }
}

std::vector<core::BackupItem> backup_items(const SaveTarget& target) {
    const std::string name(target.file_name);
    return {{target.working_copy, name, false}, {target.server_copy, "WindowsServer\\" + name, true}};
}

}  // namespace ini
