#pragma once
// Choosing the data path ("データパス名の設定") and the registry of data paths by fiscal year
// ("データパス名の記録").
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::core {

inline constexpr const char* kMsgNotDataDirectory = "この会計のデータディレクトリではありませんので、ご確認ください。";
inline constexpr const char* kMsgOtherEdition =
    "「ソラミネ会計」のデータですが、他の会計のデータですので実行できません。";
inline constexpr const char* kMsgCannotCreateFolder =
    "データパス名が不正ですので、新規にデータフォルダの作成が出来ません。";
inline constexpr const char* kMsgCannotSelect = "データパス名が不正ですので、選択できません。";

enum class TagCheckVariant { DataPathDialog, PathRegistry };

// Succeeds (nullopt) when the folder holds a head whose edition tag is, or is made to be, this
// edition's; otherwise the message to show.
std::optional<std::string> editionTagCheck(const std::string& folder, TagCheckVariant variant);

// "(例１) 2016/" and "(例２) /home/…/2016/" for the default year.
std::string relativeExample(int year);
std::string absoluteExample(int year, const std::string& programDirectory);

// The data path dialog when it becomes active: stores "Y/" into an empty PathName1 and returns
// the text for the folder edit.
std::string prepareDataPathDialog(store::Store& store, const Session& session, util::Date today);

// A folder picked with the browse button: inside the program directory it becomes relative.
std::string browsedFolderText(const std::string& programDirectory, const std::string& picked);

struct AcceptResult {
    bool accepted = false;
    std::string message; // shown when not empty
};
// "OK" of the data path dialog.
AcceptResult acceptDataPath(store::Store& store, Session& session, const std::string& typed);

struct PathRecRow {
    int no = 0;
    std::string fiscalYear; // 会計年度
    std::string folder;     // データパス名
};

std::vector<PathRecRow> pathRecRows(store::Store& store);
// Index of the row whose folder equals the current data path, else the last row (-1: none).
int pathRecCurrentRow(const std::vector<PathRecRow>& rows, const std::string& dataPath);
PathRecRow addPathRecRow(store::Store& store); // "追　　加"
void updatePathRecRow(store::Store& store, const PathRecRow& row);
void deletePathRecRow(store::Store& store, int no); // "削　　除"
// "選　　択": nullopt when nothing happens (empty folder); otherwise the result.
std::optional<AcceptResult> selectPathRecRow(store::Store& store, Session& session, const PathRecRow& row);

} // namespace koeki::core
