// The component base shared by forms, controls, sockets and the cipher: an owner frees what it
// owns.
#pragma once

#include <string>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  // With an owner, the new component is freed together with it; nullptr makes a bare component.
  explicit TComponent(TComponent* AOwner);
  // Frees every owned component, the newest first, and leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& AName) { FName = AName; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Raises EListError for an index that is not in the list.
  TComponent* Components(int Index) const;

 protected:
  // Frees the owned components now; a derived destructor that must outlive them calls this first.
  void DestroyComponents();

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
};
