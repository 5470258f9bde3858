/* Preloaded into the program by the export tests: the file system as one without some of Linux's
 * rename and link features, and another program that puts a file under the workbook's name at
 * the last moment. Each is switched on by an environment variable:
 *   CORVANTA_NO_RENAME_NOREPLACE  renameat2 with RENAME_NOREPLACE fails with EINVAL
 *   CORVANTA_NO_HARD_LINKS        link and linkat fail with EPERM
 *   CORVANTA_FILE_IN_THE_WAY      right before a rename or link onto a name ending in ".xlsx",
 *                                 a file of that name appears (once)
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int is_on(const char* variable) {
  const char* value = getenv(variable);
  return value != NULL && value[0] != '\0';
}

static void put_file_in_the_way(const char* path) {
  const size_t length = strlen(path);
  if (!is_on("CORVANTA_FILE_IN_THE_WAY") || length < 5 || strcmp(path + length - 5, ".xlsx") != 0) {
    return;
  }
  FILE* file = fopen(path, "wx");
  if (file != NULL) {
    fputs("another program's file\n", file);
    fclose(file);
  }
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if ((flags & RENAME_NOREPLACE) != 0 && is_on("CORVANTA_NO_RENAME_NOREPLACE")) {
    errno = EINVAL;
    return -1;
  }
  put_file_in_the_way(to);
  int (*next)(int, const char*, int, const char*, unsigned int) =
      (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  return next(from_dir, from, to_dir, to, flags);
}

int rename(const char* from, const char* to) {
  put_file_in_the_way(to);
  int (*next)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return next(from, to);
}

int link(const char* from, const char* to) {
  if (is_on("CORVANTA_NO_HARD_LINKS")) {
    errno = EPERM;
    return -1;
  }
  put_file_in_the_way(to);
  int (*next)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  return next(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (is_on("CORVANTA_NO_HARD_LINKS")) {
    errno = EPERM;
    return -1;
  }
  put_file_in_the_way(to);
  int (*next)(int, const char*, int, const char*, int) =
      (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  return next(from_dir, from, to_dir, to, flags);
}
