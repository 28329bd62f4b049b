// The "zizi" mode: one command message to the running agent, its reply
// printed as formatted JSON.
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstdlib>

#include "channel/scli.h"
#include "engine/modes.h"

namespace {

// An error text wins; a reply is shown only when it is JSON, laid out one
// member per line with tab indentation.
void print_request_outcome(const char* reply, const char* errmsg) {
  if (errmsg != nullptr) {
    printf("%s\n", errmsg);
    return;
  }
  if (reply == nullptr) return;
  cJSON* json = cJSON_Parse(reply);
  if (json == nullptr) return;
  char* text = cJSON_Print(json);
  if (text != nullptr) printf("%s\n", text);
  free(text);
  cJSON_Delete(json);
}

}  // namespace

int run_zizi_mode(StartupSettings* settings, int argc, char** argv) {
  char* reply = nullptr;
  char* errmsg = nullptr;
  int first = settings->first_operand;
  scli_request(settings->tmp_path, argc - first, argv + first, &reply, &errmsg);
  print_request_outcome(reply, errmsg);
  fflush(stdout);
  free(reply);
  free(errmsg);
  startup_free(settings);
  return 0;
}
