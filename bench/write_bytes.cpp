// The floor for interaction_geometry: a minimal program that writes the bytes of
// a file (that program's captured output) to standard output in one write.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_bytes FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> bytes(1 << 16);
  std::size_t size = 0;
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  close(fd);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(1, bytes.data() + written, size - written);
    if (n < 0) {
      std::perror("write");
      return 1;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}
