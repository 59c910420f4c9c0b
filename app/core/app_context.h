#pragma once
// What every screen is handed by the composition root (main.cpp, or a test): the store, the
// session, where messages go and what day it is. Screens keep the reference, never a copy.
#include "widgets/message_sink.h"

// moc cannot parse the C++20 standard headers the domain pulls in, and needs none of it.
#ifndef Q_MOC_RUN
#include "core/session.h"
#include "store/store.h"
#include "util/date.h"
#endif

#include <functional>

namespace koeki::app {

struct AppContext {
    store::Store& store;
    core::Session& session;
    MessageSink& messages;
    std::function<util::Date()> today;
};

} // namespace koeki::app
