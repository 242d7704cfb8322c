/* Presses Return (through the XTEST extension, as a keyboard does) and times what follows: the
 * seconds until the given window is unmapped or destroyed, and until no process whose command line
 * holds MATCH is left. Prints "<unmapped> <gone>"; exit code 1 when either takes past the timeout.
 *
 * The key is let go once the window is unmapped (or the wait is over).
 *
 * Usage: unlock_wait WINDOW MATCH [TIMEOUT_SECONDS]   (WINDOW: an X window id, decimal or 0x hex) */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* Whether a process's command line (its arguments joined by blanks) holds the text. */
static int AnyProcessHolds(const char* match) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int found = 0;
  struct dirent* entry;
  while (!found && (entry = readdir(proc))) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (atoi(entry->d_name) == getpid()) continue;  /* its own command line holds the text */
    char path[64], line[4096];
    snprintf(path, sizeof path, "/proc/%s/cmdline", entry->d_name);
    const int file = open(path, O_RDONLY);
    if (file < 0) continue;
    const ssize_t n = read(file, line, sizeof line - 1);
    close(file);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) {
      if (line[i] == '\0') line[i] = ' ';
    }
    line[n] = '\0';
    found = strstr(line, match) != NULL;
  }
  closedir(proc);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: unlock_wait WINDOW MATCH [TIMEOUT_SECONDS]\n");
    return 2;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  const char* match = argv[2];
  const double timeout = argc > 3 ? atof(argv[3]) : 20;
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "unlock_wait: cannot open the display\n");
    return 2;
  }
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  const KeyCode enter = XKeysymToKeycode(display, XK_Return);

  const double start = Now();
  XTestFakeKeyEvent(display, enter, True, 0);
  XFlush(display);

  double unmapped = -1;
  struct pollfd x = {ConnectionNumber(display), POLLIN, 0};
  while (unmapped < 0 && Now() - start < timeout) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == UnmapNotify || event.type == DestroyNotify) unmapped = Now() - start;
    }
    if (unmapped < 0) poll(&x, 1, 5);
  }
  /* A finger lifts the key a tenth of a second or so after pressing it: the release would
   * otherwise come within the same instant, and its handling be timed as well. */
  XTestFakeKeyEvent(display, enter, False, 0);
  XFlush(display);
  double gone = -1;
  while (Now() - start < timeout) {
    if (!AnyProcessHolds(match)) {
      gone = Now() - start;
      break;
    }
    usleep(2000);
  }
  printf("%.4f %.4f\n", unmapped, gone);
  return unmapped >= 0 && gone >= 0 ? 0 : 1;
}
