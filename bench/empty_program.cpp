// The yardstick for one whole run of snes-color: a program that does nothing, built and linked
// as snes-color is. What a run of snes-color costs beyond a run of this is the program's own.
int main() { return 0; }
