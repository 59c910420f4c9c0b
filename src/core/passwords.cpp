#include "core/passwords.h"

#include "store/schema.h"
#include "util/errors.h"

#include <sodium.h>

namespace koeki::core {

using store::Db;
using store::Store;

namespace {
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Fault("libsodium could not be initialised");
}

const char* hashField(PasswordKind kind) {
    switch (kind) {
    case PasswordKind::User:
        return store::schema::kUserPassHash;
    case PasswordKind::ViewOnly:
        return store::schema::kViewPassHash;
    case PasswordKind::Master:
        return store::schema::kMasterPassHash;
    }
    return store::schema::kUserPassHash;
}

// The integer field the old layout kept the password in, cleared whenever a hash is written.
const char* clearField(PasswordKind kind) {
    switch (kind) {
    case PasswordKind::User:
        return "PM5";
    case PasswordKind::ViewOnly:
        return "PM4";
    case PasswordKind::Master:
        return nullptr;
    }
    return nullptr;
}
} // namespace

std::string hashPassword(const std::string& password) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Fault("password hashing ran out of memory");
    return out;
}

bool verifyPassword(const std::string& password, const std::string& hash) {
    if (hash.empty())
        return false;
    ensureSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void setPassword(Store& store, PasswordKind kind, const std::string& password) {
    std::string sql =
        "UPDATE " + Store::qualified(Db::HM, "headM") + " SET " + Store::quoteIdent(hashField(kind)) + "=?";
    if (const char* clear = clearField(kind))
        sql += ", " + Store::quoteIdent(clear) + "=NULL";
    store::Value v = password.empty() ? store::Value{} : store::Value{hashPassword(password)};
    store.exec(sql, {v});
}

bool hasPassword(Store& store, PasswordKind kind) {
    auto row = store.queryOne("SELECT " + Store::quoteIdent(hashField(kind)) + " FROM " +
                              Store::qualified(Db::HM, "headM") + " LIMIT 1");
    return row && !store::asText(row->at(0)).empty();
}

void setUnitPassword(Store& store, int unit, const std::string& password) {
    store::Value v = password.empty() ? store::Value{} : store::Value{hashPassword(password)};
    store.exec("UPDATE " + Store::qualified(Db::AAA, "BUMON") + " SET " +
                   Store::quoteIdent(store::schema::kUnitPassHash) + "=?, F2=NULL WHERE code=?",
               {v, std::int64_t(unit)});
}

} // namespace koeki::core
