/* The router's nvram command line: "nvram get NAME", "nvram set NAME VALUE", "nvram commit".
 * A missing name prints nothing and exits 1, as on a router. */

#include <stdio.h>
#include <string.h>

#include "../nvram.h"

static int usage(void) {
    fputs("usage: nvram get NAME | nvram set NAME VALUE | nvram commit\n", stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "get") == 0) {
        const char* value = nvram_get(argv[2]);
        if (value == NULL) return 1;
        return printf("%s\n", value) < 0 ? 1 : 0;
    }
    if (argc == 4 && strcmp(argv[1], "set") == 0) {
        if (nvram_set(argv[2], argv[3]) != 0) {
            perror("nvram set");
            return 1;
        }
        return nvram_commit() == 0 ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], "commit") == 0) return nvram_commit() == 0 ? 0 : 1;
    return usage();
}
