// A stand-in for llama.cpp's llama-server in tests and benchmarks. It takes the real
// command line; the file given as the model ("-m") is a JSON behaviour file instead (read up
// to its first NUL byte, if it has one):
//
//   record_dir                  folder for launch.json (arguments, standard streams, pid)
//                               and request-<n>.json (each chat request body, as received)
//   record_requests             false to keep no request bodies (for benchmarks)
//   exit_code / exit_signal     end at once, with this code or by this signal
//   occupy_port                 take the port before listening, as another program might
//   unhealthy_health_requests   answer that many /health requests with 503 first
//   chat: { status, content, body, delay_ms, hang_up, cut_body }
//                               the answer to /v1/chat/completions: the status (200), a
//                               completion holding `content`, or `body` as it stands; sent
//                               after `delay_ms`; or the connection closed with no answer
//                               (`hang_up`) or in the middle of the body (`cut_body`)
//   max_requests, lifetime_ms   bounds after which the server stops by itself
//
// It listens on --host, which must be 127.0.0.1, and answers one connection at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

struct CommandLine {
  std::vector<std::string> arguments;
  std::string model;
  std::string host;
  int port = -1;
};

std::optional<CommandLine> read_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i)
    line.arguments.emplace_back(argv[i]);
  for (std::size_t i = 0; i + 1 < line.arguments.size(); ++i) {
    const std::string& flag = line.arguments[i];
    const std::string& value = line.arguments[i + 1];
    if (flag == "-m")
      line.model = value;
    else if (flag == "--host")
      line.host = value;
    else if (flag == "--port")
      line.port = std::stoi(value);
  }
  if (line.model.empty() || line.host != "127.0.0.1" || line.port <= 0)
    return std::nullopt;
  return line;
}

bool is_null_device(int fd) {
  struct stat stream {};
  struct stat null_device {};
  return fstat(fd, &stream) == 0 && stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(stream.st_mode) && stream.st_rdev == null_device.st_rdev;
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path partial = path.string() + ".partial";
  std::ofstream(partial, std::ios::binary) << contents;
  std::filesystem::rename(partial, path);
}

void record_launch(const std::filesystem::path& record_dir, const CommandLine& line) {
  const json launch = {
      {"arguments", line.arguments},
      {"null_streams", {is_null_device(0), is_null_device(1), is_null_device(2)}},
      {"pid", getpid()},
  };
  write_file(record_dir / "launch.json", launch.dump());
}

int listen_on(int port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    std::fprintf(stderr, "fake llama-server: cannot listen on port %d: %s\n", port,
                 std::strerror(errno));
    return -1;
  }
  return listener;
}

struct Request {
  std::string method;
  std::string path;
  std::string body;
};

std::optional<std::size_t> content_length(std::string_view head) {
  std::string lowered(head);
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lowered.find("\r\ncontent-length:");
  if (at == std::string::npos)
    return std::nullopt;
  return std::strtoul(lowered.c_str() + at + 17, nullptr, 10);
}

std::optional<Request> read_request(int connection) {
  std::string data;
  char buffer[16384];
  std::size_t head_end = std::string::npos;
  std::optional<std::size_t> body_length;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos)
        body_length = content_length(std::string_view(data).substr(0, head_end));
    }
    if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length.value_or(0))
      break;
    const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
    if (received <= 0 || data.size() > (64u << 20))
      return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(received));
  }
  std::istringstream request_line(data.substr(0, data.find("\r\n")));
  Request request;
  request_line >> request.method >> request.path;
  request.body = data.substr(head_end + 4, body_length.value_or(0));
  return request;
}

void send_all(int connection, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(connection, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0)
      return;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string answer_head(int status, std::size_t length) {
  return "HTTP/1.1 " + std::to_string(status) +
         " Fake\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

void answer(int connection, int status, std::string_view body) {
  send_all(connection, answer_head(status, body.size()) + std::string(body));
}

std::string completion_body(const json& chat) {
  if (chat.contains("body"))
    return chat["body"].get<std::string>();
  const json completion = {
      {"choices",
       {{{"finish_reason", "stop"},
         {"index", 0},
         {"message",
          {{"content", chat.value("content", json("Ferdig tekst."))}, {"role", "assistant"}}}}}},
      {"model", "vorla"},
      {"object", "chat.completion"},
  };
  return completion.dump();
}

class FakeServer {
 public:
  FakeServer(json behaviour, std::filesystem::path record_dir)
      : behaviour_(std::move(behaviour)), record_dir_(std::move(record_dir)) {}

  void serve(int listener) {
    const auto stop_at = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(behaviour_.value("lifetime_ms", 60000));
    const int max_requests = behaviour_.value("max_requests", 5000);
    for (int served = 0; served < max_requests; ++served) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          stop_at - std::chrono::steady_clock::now());
      pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
        return;
      const int connection = accept(listener, nullptr, nullptr);
      if (connection < 0)
        continue;
      const timeval patience{.tv_sec = 5, .tv_usec = 0};
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      if (const auto request = read_request(connection))
        handle(connection, *request);
      close(connection);
    }
  }

 private:
  void handle(int connection, const Request& request) {
    if (request.method == "GET" && request.path == "/health") {
      ++health_requests_;
      if (health_requests_ <= behaviour_.value("unhealthy_health_requests", 0))
        answer(connection, 503, R"({"error":{"code":503,"message":"Loading model"}})");
      else
        answer(connection, 200, R"({"status":"ok"})");
    } else if (request.method == "POST" && request.path == "/v1/chat/completions") {
      ++chat_requests_;
      if (behaviour_.value("record_requests", true)) {
        write_file(record_dir_ / ("request-" + std::to_string(chat_requests_) + ".json"),
                   request.body);
      }
      answer_chat(connection);
    } else {
      answer(connection, 404, R"({"error":{"code":404,"message":"File Not Found"}})");
    }
  }

  void answer_chat(int connection) {
    const json chat = behaviour_.value("chat", json::object());
    std::this_thread::sleep_for(std::chrono::milliseconds(chat.value("delay_ms", 0)));
    if (chat.value("hang_up", false))
      return;
    const int status = chat.value("status", 200);
    const std::string body = completion_body(chat);
    if (chat.value("cut_body", false)) {
      send_all(connection, answer_head(status, body.size() + 100) + body);
      return;
    }
    answer(connection, status, body);
  }

  json behaviour_;
  std::filesystem::path record_dir_;
  int health_requests_ = 0;
  int chat_requests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const auto line = read_command_line(argc, argv);
  if (!line) {
    std::fprintf(stderr, "usage: llama-server -m BEHAVIOUR.json --host 127.0.0.1 --port N ...\n");
    return 2;
  }
  json behaviour;
  try {
    // Up to the first NUL byte, so that a behaviour padded with zeros (a sparse file) can
    // stand in for a model file of the catalogue's size.
    std::string text;
    std::getline(std::ifstream(line->model), text, '\0');
    behaviour = json::parse(text);
  } catch (const json::exception& error) {
    std::fprintf(stderr, "fake llama-server: bad behaviour file: %s\n", error.what());
    return 2;
  }
  const std::filesystem::path record_dir = behaviour.value("record_dir", ".");
  record_launch(record_dir, *line);

  if (behaviour.contains("exit_signal")) {
    const int number = behaviour["exit_signal"].get<int>();
    signal(number, SIG_DFL);
    raise(number);
  }
  if (behaviour.contains("exit_code"))
    return behaviour["exit_code"].get<int>();

  // Held open for the server's lifetime, so that the real listener cannot bind.
  const int occupier = behaviour.value("occupy_port", false) ? listen_on(line->port) : -1;
  const int listener = listen_on(line->port);
  if (listener < 0)
    return 1;
  FakeServer(std::move(behaviour), record_dir).serve(listener);
  close(listener);
  if (occupier >= 0)
    close(occupier);
  return 0;
}
