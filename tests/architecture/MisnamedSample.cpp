// Not built: one wrong name of each kind, which the naming check must refuse.
namespace keldoran {

struct lower_type {};
enum class Mode { textMode };
int Twice(int value) { return 2 * value; }
constexpr int maxRows = 25;

class Holder {
 public:
  int get() const { return count; }

 private:
  int count = 0;
};

}  // namespace keldoran
