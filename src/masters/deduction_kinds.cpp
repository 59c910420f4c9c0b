#include "masters/deduction_kinds.h"

#include "store/schema.h"
#include "util/errors.h"
#include "util/text.h"

namespace koeki::masters {

using store::Db;
using store::Store;

namespace {

struct Kind {
    const char* label;
    const char* name;
};
constexpr Kind kKinds[] = {
    {"対象外", "対象外"},
    {"1号", "公益目的保有財産"},
    {"2号", "公益目的事業に必要な収益事業等その他の業務・活動の用に供する財産"},
    {"3号", "資産取得資金"},
    {"4号", "特定費用準備資金"},
    {"5号", "寄附等により使途が定められた財産"},
    {"6号", "寄附等により使途が定められた資金"},
    {"予備財産", "公益目的事業継続予備財産"},
};

std::string field() { return Store::quoteIdent(store::schema::kDeductionField); }

} // namespace

std::string deductionKindName(int kind) {
    return kind >= 0 && kind <= kDeductionKindCount ? kKinds[kind].name : std::string();
}

std::string deductionKindLabel(int kind) {
    return kind >= 0 && kind <= kDeductionKindCount ? kKinds[kind].label : std::string();
}

std::optional<int> parseDeductionKind(const std::string& text) {
    const std::string t = util::trimBlanks(text);
    if (t.empty() || t == "既定")
        return std::nullopt;
    for (int k = 0; k <= kDeductionKindCount; ++k)
        if (t == kKinds[k].label || t == kKinds[k].name || t == std::to_string(k))
            return k;
    throw Refusal(kMsgBadDeductionKind);
}

std::optional<int> deductionKind(Store& store, const std::string& code) {
    if (!store.hasField(Db::AAA, "kamoku", store::schema::kDeductionField))
        return std::nullopt;
    auto r = store.queryOne("SELECT " + field() + " AS k FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE code=?",
                            {code});
    if (!r || r->isNull("k"))
        return std::nullopt;
    return static_cast<int>(r->getInt("k"));
}

std::optional<std::string> deductionKindRefusal(int level, int sheet, int nature, int role, std::optional<int> kind) {
    if (!kind)
        return std::nullopt; // clearing is always allowed
    if (*kind < 0 || *kind > kDeductionKindCount)
        return std::string(kMsgBadDeductionKind);
    // The net-asset accounts carry roles from 100 up; they are what the deduction is taken from.
    if (level != 0 || sheet != 1 || (nature == 1 && role >= 100))
        return std::string(kMsgDeductionNotHere);
    return std::nullopt;
}

std::optional<std::string> deductionKindRefusal(Store& store, const std::string& code, std::optional<int> kind) {
    if (!kind || *kind < 0 || *kind > kDeductionKindCount)
        return deductionKindRefusal(0, 1, 0, 0, kind);
    auto r = store.queryOne("SELECT FlgA, FlgB, FlgC, FlgG FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE code=?",
                            {code});
    if (!r)
        return std::string("科目コード ") + code + " は登録されていません。";
    auto i = [&](const char* f) { return r->isNull(f) ? -1 : static_cast<int>(r->getInt(f)); };
    return deductionKindRefusal(i("FlgA"), i("FlgB"), i("FlgC"), i("FlgG"), kind);
}

void setDeductionKind(Store& store, const std::string& code, std::optional<int> kind) {
    if (auto why = deductionKindRefusal(store, code, kind))
        throw Refusal(*why);
    store::Transaction tx(store);
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + field() + "=? WHERE code=?",
               {kind ? store::Value{std::int64_t(*kind)} : store::Value{}, code});
    tx.commit();
}

} // namespace koeki::masters
