#pragma once
// A fresh installation in a temporary program directory, logged in with the default password,
// optionally with a data path "2016/" initialised as on a given day.
#include "core/data_paths.h"
#include "core/session.h"
#include "core/startup.h"
#include "store/store.h"
#include "support/temp_home.h"

#include <stdexcept>

namespace koeki::test {

struct Installation {
    TempDir dir;
    store::Store store;
    core::Session session;

    explicit Installation(bool withDataPath = true, util::Date today = util::Date::fromYmd(2016, 3, 15)) {
        core::installProgramDirectory(store, dir.str());
        store.detach(store::Db::HM);
        if (!core::openProgramDirectory(store, session, dir.str()))
            throw std::runtime_error("no headM");
        if (!core::login(store, session, "4817").accepted)
            throw std::runtime_error("login");
        if (withDataPath) {
            if (!core::acceptDataPath(store, session, "2016/").accepted)
                throw std::runtime_error("data path");
            if (!core::initialiseDataPath(store, session, today))
                throw std::runtime_error("init");
        }
    }

    std::string home() const { return dir.str(); }
};

} // namespace koeki::test
