// The one shared session state: every routine takes a Session& first. It aggregates the state
// each module declares in its own header; there are no globals, so a test can build as many
// sessions as it likes.
#pragma once

#include <array>
#include <memory>

#include "console/console.h"
#include "design/design_state.h"
#include "entry/entry_state.h"
#include "form/form_state.h"
#include "frame/menu.h"
#include "frame/params.h"
#include "frame/startup.h"
#include "index/index_state.h"
#include "loop_state.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/terminal.h"
#include "reports/report_state.h"
#include "session_hooks.h"
#include "storage/active_file.h"
#include "storage/memory_areas.h"
#include "transfer/transfer_state.h"
#include "view/view_state.h"

namespace vorn {

struct Session {
  // Made with every layer's hooks installed (frame/session.cpp).
  explicit Session(Terminal& t);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Terminal& terminal;
  Dos dos;
  MemoryBudget memory;
  Devices devices;
  Clock clock;

  ConsoleState console;
  StartupSettings startup;
  Params params;
  MenuState menu;
  LoopState loop;
  ActiveFile file;
  IndexState index;
  FormState form;
  EntryState entry;
  DesignState design;
  ViewState view;
  TransferState transfer;
  ReportState reports;
  MemoryAreas areas;
  SessionHooks hooks;

  // The tasks of the main menu, by `current_task`; an empty entry is a task not built yet.
  std::array<TaskFn, 8> tasks{};
};

}  // namespace vorn
