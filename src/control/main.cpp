// The program's entry (the driver is wired in as it lands).
int main() {
  return 0;
}
