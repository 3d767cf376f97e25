// A session is made with the hooks through which the lower layers reach the upper ones, so that
// every session, the program's and each test's, behaves alike.
#include "session.h"

#include "index/index_file.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "reports/line_print.h"
#include "storage/file_names.h"
#include "transfer/export.h"

namespace vorn {

namespace {

// The lambdas capture nothing and work on the session passed to them, so the table never ties one
// session to another. A hook with a result must return it, as the callers below see only the hook.
void install_hooks(Session& s) {
  SessionHooks& h = s.hooks;
  h.load_index = [](Session& s) { return load_index(s); };
  h.reset_index_header = [](Session& s) { reset_index_header(s); };
  // Index RAM smaller than the header, as it is before the buffers are allocated, cannot hold a
  // header to take the block size from, so the minimum is given instead.
  h.index_block_entries = [](const Session& s) {
    return s.areas.index_ram.size() < INDEX_HEADER_SIZE ? MIN_BLOCK_ENTRIES
                                                        : index_block_entries(s);
  };
  h.index_delete = [](Session& s, int n, const uint8_t* record) {
    return index_delete(s, n, record);
  };
  h.empty_index_image = [](Session& s, std::vector<uint8_t>* image) {
    return empty_index_image(s, image);
  };
  h.mark_index_current = [](Session& s) { mark_index_current(s); };
  h.check_loaded_index = [](Session& s) { check_loaded_index(s); };
  h.record_file_changing = [](Session& s, bool index_wrong) {
    return record_file_changing(s, index_wrong);
  };
  h.clear_active_file = [](Session& s) { clear_active_file(s); };
  h.export_record = [](Session& s, int n, uint8_t* record, int position) {
    return export_record(s, n, record, position);
  };
  h.print_totals = [](Session& s) { print_totals(s); };
  h.print_line_record = [](Session& s, int n, uint8_t* record, int position) {
    return print_line_record(s, n, record, position);
  };
}

}  // namespace

// The hooks are in place before anyone can use the session, so start-up can already load a file
// and its index through them.
Session::Session(Terminal& t) : terminal(t) {
  install_hooks(*this);
}

}  // namespace vorn
