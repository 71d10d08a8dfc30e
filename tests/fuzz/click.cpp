// Click template expansion and the splitting of the command line: whatever
// the template and the match, the placeholders' texts stay plain text, so
// the command splits into the arguments it would have with a plain letter
// in place of each inserted byte.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../support/text.h"
#include "app/click.h"
#include "app/main.h"
#include "platform/posix/process.h"

static std::vector<std::string> split(const std::string &command, const std::vector<u8> *literal) {
    std::vector<char> text(2 * command.size() + 1);
    std::vector<char *> argv(command.size() + 2);
    u64 count = split_command_line(str_view(command), literal ? literal->data() : nullptr,
                                   text.data(), argv.data());
    if (argv[count] != nullptr && count < argv.size()) abort();
    std::vector<std::string> arguments;
    for (u64 i = 0; i < count; i++) arguments.push_back(argv[i]);
    return arguments;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string folder = input.ConsumeRandomLengthString(200), name = input.ConsumeRandomLengthString(200);
    u64 row = input.ConsumeIntegral<u64>(), column = input.ConsumeIntegral<u64>(), byte = input.ConsumeIntegral<u64>();
    std::string command_template = input.ConsumeRemainingBytesAsString();

    ResultFile file = {str_view(folder), str_view(name)};
    ResultLine line = {0, 0, row, column, byte, S("")};
    strbuf_set(&scratch_text, str_view(command_template));
    StrBuf literal = {};
    expand_click_placeholders(&file, &line, &literal);
    std::string command = text_of(scratch_text);
    if (literal.size != command.size()) abort();
    std::vector<u8> marks(literal.data, literal.data + literal.size);
    strbuf_free(&literal);

    std::string plain = command;
    for (size_t i = 0; i < plain.size(); i++) {
        if (marks[i]) plain[i] = 'x';
    }
    std::vector<std::string> marked = split(command, &marks), unmarked = split(plain, nullptr);
    if (marked.size() != unmarked.size()) abort();
    // Arguments end at their first NUL, which inserted text may hold.
    bool inserted_nul = false;
    for (size_t i = 0; i < command.size(); i++) inserted_nul |= marks[i] && command[i] == 0;
    for (size_t i = 0; i < marked.size(); i++) {
        if (inserted_nul ? marked[i].size() > unmarked[i].size() : marked[i].size() != unmarked[i].size()) abort();
    }
    return 0;
}
