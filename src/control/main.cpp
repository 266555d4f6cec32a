// The program's entry (replaced by the real one as the surfaces land).
int main() { return 0; }
