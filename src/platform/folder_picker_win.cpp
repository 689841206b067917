/*
 * Answers a request for a folder either through a replaceable function held in one slot or, while
 * that slot is empty, through the shell's file dialog switched to folders. The dialog path
 * brackets its COM work between CoInitializeEx and CoUninitialize. A dismissed dialog and a
 * failure to create or show it look the same to the caller: no value.
 */
#include "platform/folder_picker.h"

#include <windows.h>
#include <shobjidl.h>

#include <utility>

#include "platform/event_loop.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

FolderPicker& picker_slot() {
    static FolderPicker p;
    return p;
}

template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
};

}  // namespace

FolderPicker set_folder_picker(FolderPicker picker) { return std::exchange(picker_slot(), std::move(picker)); }

std::optional<std::string> pick_folder(const std::string& title, const std::string& start) {
    if (auto& p = picker_slot()) {
        // Runs a copy, so a picker that calls set_folder_picker while it is running does not
        // destroy the function being executed.
        auto copy = p;
        return copy(title, start);
    }
    // The interface thread is a single-threaded apartment already; a second
    // CoInitializeEx is counted and undone.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::optional<std::string> chosen;
    {
        // Declared in an inner scope so that the interfaces are released before CoUninitialize
        // below.
        Com<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&dialog.p)))) {
            DWORD options = 0;
            dialog.p->GetOptions(&options);
            dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
            dialog.p->SetTitle(to_wide(title).c_str());
            Com<IShellItem> folder;
            // A start that cannot be resolved is skipped, and the dialog picks its own opening
            // folder.
            if (!start.empty() &&
                SUCCEEDED(SHCreateItemFromParsingName(to_wide(start).c_str(), nullptr, IID_PPV_ARGS(&folder.p))))
                dialog.p->SetFolder(folder.p);
            Com<IShellItem> result;
            flush_layout();
            if (SUCCEEDED(dialog.p->Show(application_window())) && SUCCEEDED(dialog.p->GetResult(&result.p))) {
                PWSTR path = nullptr;
                if (SUCCEEDED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                    chosen = to_utf8(path);
                    CoTaskMemFree(path);
                }
            }
        }
    }
    // S_FALSE (already initialised) also counts as success and needs this matching call; a failed
    // init added no count to undo.
    if (SUCCEEDED(init)) CoUninitialize();
    return chosen;
}

}  // namespace platform
