#pragma once
// The layout of every table the program creates, and the three idempotent steps that create the
// missing ones and bring older layouts up to date.
#include "store/store.h"
#include "store/table_def.h"

#include <string>
#include <vector>

namespace koeki::store::schema {

// Program directory (HM)
TableDef headM();
TableDef regist();
TableDef pathRec();

// Data path (AAA)
TableDef head();
TableDef bumon();
TableDef kamoku();
TableDef kamoku2();
TableDef hojokamoku();
TableDef mkamoku();
TableDef mkamoku2();
TableDef mhojokamoku();
TableDef denpyou1();
TableDef syohizei();
TableDef regist2();
TableDef rireki(); // voucher history, added to every data path by the data-path step
TableDef rirekiHikae(); // the voucher history's anchor per data path, in the program directory
std::vector<TableDef> dataPathTables();

// Work directory (WWW)
TableDef workDenpyou1();
TableDef workKamoku();
TableDef workKamoku2();
TableDef workHojokamoku();
TableDef tukibetu();
TableDef tukibetu2();
TableDef bumonbetu();
TableDef bumonbetu2();
TableDef wktbl0();
TableDef wktbl1();
TableDef tekiyou();
TableDef dmemH();
TableDef dmem();
TableDef inputMoto();
TableDef wdenpyo();
TableDef wkBmn();
std::vector<TableDef> workTables();
// The entry buffer of transfer voucher entry, created by the entry window.
TableDef wkdenpyo();

// Fields this program adds to the old layouts to keep passwords as hashes only.
inline constexpr const char* kUserPassHash = "UserPassHash";
inline constexpr const char* kViewPassHash = "ViewPassHash";
inline constexpr const char* kMasterPassHash = "MasterPassHash";
inline constexpr const char* kUnitPassHash = "PassHash";
// The accounting standard of a data path (head) and the activity class of a unit (BUMON).
inline constexpr const char* kStandardField = "会計基準";
inline constexpr const char* kActivityField = "活動区分";
// The property inventory's second text of a line (zaisan): what the asset is used for. The older
// field 注記 keeps the location, quantity and the like.
inline constexpr const char* kPurposeField = "使用目的等";
// Which kind of 控除対象財産 a balance-sheet account holds (masters/deduction_kinds.h).
inline constexpr const char* kDeductionField = "控除対象区分";

// The three steps. Each may run on every start; a second run changes nothing.
void runProgramDirectoryStep(Store& store);
void runDataPathStep(Store& store);
void runWorkDirectoryStep(Store& store);

// Copies every row of `from` into `to` field by field by name (fields `to` lacks are skipped, a row
// that fails is skipped), then drops `from` and renames `to` to its name.
void rebuildTable(Store& store, Db db, const std::string& from, const std::string& to);

} // namespace koeki::store::schema
