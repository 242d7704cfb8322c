/* Starts a command and waits for its first window to appear on the X display: prints the seconds
 * from the start to the window's MapNotify and, after SETTLE seconds more, the command's resident
 * anonymous memory in KiB (RssAnon of /proc/PID/status); runs the shell command PROBE then, while
 * the command still runs, and ends the command.
 *
 * Usage: map_wait [--fullscreen] [--settle SECONDS] [--timeout SECONDS] [--then PROBE]
 *                 -- COMMAND [ARGS...]
 *   --fullscreen  wait for a window as large as the screen; otherwise the first one counts.
 * Prints "<seconds> <KiB>" on success; exit code 1 when no such window came in time. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static long RssAnonKib(pid_t pid) {
  char path[64], line[256];
  long kib = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (!status) return -1;
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "RssAnon: %ld", &kib) == 1) break;
  }
  fclose(status);
  return kib;
}

static void End(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
}

int main(int argc, char** argv) {
  int fullscreen = 0;
  double settle = 0, timeout = 20;
  const char* probe = NULL;
  int first = 1;
  for (; first < argc && strcmp(argv[first], "--") != 0; ++first) {
    if (strcmp(argv[first], "--fullscreen") == 0) {
      fullscreen = 1;
    } else if (strcmp(argv[first], "--settle") == 0 && first + 1 < argc) {
      settle = atof(argv[++first]);
    } else if (strcmp(argv[first], "--then") == 0 && first + 1 < argc) {
      probe = argv[++first];
    } else if (strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
      timeout = atof(argv[++first]);
    } else {
      fprintf(stderr, "map_wait: unknown option %s\n", argv[first]);
      return 2;
    }
  }
  if (first + 1 >= argc) {
    fprintf(stderr, "usage: map_wait [--fullscreen] [--settle S] [--timeout S] [--then PROBE] "
                    "-- COMMAND...\n");
    return 2;
  }

  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "map_wait: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes screen;
  XGetWindowAttributes(display, root, &screen);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[first + 1], argv + first + 1);
    _exit(127);
  }

  struct pollfd x = {ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify) continue;
      const double mapped = Now();
      XWindowAttributes window;
      if (!XGetWindowAttributes(display, event.xmap.window, &window)) continue;
      if (fullscreen && (window.width != screen.width || window.height != screen.height)) continue;
      if (settle > 0) usleep((useconds_t)(settle * 1e6));
      printf("%.4f %ld\n", mapped - start, RssAnonKib(child));
      fflush(stdout);
      const int probed = probe ? system(probe) : 0;
      End(child);
      return probed == 0 ? 0 : 1;
    }
    const int left = (int)((start + timeout - Now()) * 1000);
    if (waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "map_wait: the command ended without a window\n");
      return 1;
    }
    if (left <= 0) break;
    poll(&x, 1, left < 100 ? left : 100);
  }
  fprintf(stderr, "map_wait: no window appeared\n");
  End(child);
  return 1;
}
