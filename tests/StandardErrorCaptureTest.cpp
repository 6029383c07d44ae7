// What a process writes to its standard error while a capture runs is handed
// over whole when taken, and otherwise reaches the standard error after all,
// even when the process dies in the middle of the capture.
#include "StandardErrorCapture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// How the process goes on once the text is written.
enum class Then {
    Take,        // takes the text and writes it to the standard output
    EndUntaken,  // ends the capture without taking the text
    Abort,       // dies by a signal, as on a crash
    Exit,        // ends at once with code 3, as a sanitizer does after its report
};

struct CaptureCase {
    const char* name;
    std::size_t size;  // of the text written while captured
    Then then;
};

void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.name;
}

// Numbered lines, so that a piece lost, cut or doubled shows.
std::string NumberedLines(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line) + " of what the library writes\n";
    }
    text.resize(size);
    return text;
}

// In the child: a short or failed write shows as text missing in the parent.
void WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

struct Outcome {
    std::string output;  // standard output
    std::string error;   // standard error
    int status = 0;      // as waitpid gives it
};

// Runs `body` in a child process and returns what it wrote to its standard
// output and error, read until every process holding them has let them go.
Outcome RunInChild(const std::function<void()>& body) {
    std::array<int, 2> output{};
    std::array<int, 2> error{};
    if (pipe(output.data()) != 0 || pipe(error.data()) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        for (const int fd : {output[0], output[1], error[0], error[1]}) {
            close(fd);
        }
        body();
        _exit(0);
    }
    close(output[1]);
    close(error[1]);
    Outcome outcome;
    std::array<pollfd, 2> ends{pollfd{output[0], POLLIN, 0}, pollfd{error[0], POLLIN, 0}};
    std::array<std::string*, 2> texts{&outcome.output, &outcome.error};
    for (int open = 2; open > 0;) {
        if (poll(ends.data(), ends.size(), -1) < 0) {
            break;
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t size = read(ends[i].fd, buffer, sizeof buffer);
            if (size > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(size));
            } else {
                close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    waitpid(child, &outcome.status, 0);
    return outcome;
}

class StandardErrorCaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(StandardErrorCaptureTest, LosesNothingWrittenWhileItRuns) {
    const CaptureCase& c = GetParam();
    const std::string before = "written before the capture\n";
    const std::string after = "written after the capture\n";
    const std::string text = NumberedLines(c.size);
    // Through stdio and straight to the descriptor, as libraries do both.
    const std::string throughStdio = text.substr(0, text.size() / 2);
    const std::string straight = text.substr(text.size() / 2);

    const Outcome outcome = RunInChild([&] {
        std::fputs(before.c_str(), stderr);
        {
            StandardErrorCapture capture;
            std::fputs(throughStdio.c_str(), stderr);
            WriteAll(STDERR_FILENO, straight);
            switch (c.then) {
                case Then::Take:
                    WriteAll(STDOUT_FILENO, capture.Taken());
                    break;
                case Then::EndUntaken:
                    break;
                case Then::Abort:
                    std::abort();
                case Then::Exit:
                    _exit(3);
            }
        }
        std::fputs(after.c_str(), stderr);
    });

    switch (c.then) {
        case Then::Take:
            EXPECT_EQ(outcome.output, text);
            EXPECT_EQ(outcome.error, before + after);
            EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
            break;
        case Then::EndUntaken:
            EXPECT_EQ(outcome.output, "");
            EXPECT_EQ(outcome.error, before + text + after);
            EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
            break;
        case Then::Abort:
            EXPECT_EQ(outcome.error, before + text);
            EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGABRT)
                << "status " << outcome.status;
            break;
        case Then::Exit:
            EXPECT_EQ(outcome.error, before + text);
            EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 3)
                << "status " << outcome.status;
            break;
    }
}

// Past 64 KiB: what a pipe holds before its writer would block.
constexpr std::size_t Large = 200 * 1024;

INSTANTIATE_TEST_SUITE_P(Capture, StandardErrorCaptureTest,
                         ::testing::Values(CaptureCase{"OneLineTaken", 64, Then::Take},
                                           CaptureCase{"LargeTaken", Large, Then::Take},
                                           CaptureCase{"LargeNotTaken", Large, Then::EndUntaken},
                                           CaptureCase{"LargeThenCrash", Large, Then::Abort},
                                           CaptureCase{"OneLineThenExit", 64, Then::Exit}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
