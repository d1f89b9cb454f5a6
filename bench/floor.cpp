// A program that does nothing, linked the way a program that starts through the C library
// is: what the C library's start-up and exit cost on top of the kernel's own work.
int main() { return 0; }
